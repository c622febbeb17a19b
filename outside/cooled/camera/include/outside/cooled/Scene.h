#pragma once

// What the simulated cooled cameras look at, in linear light 0..1 per colour channel over
// the sensor's raw image (x, y of w x h): the upper half shows four patches side by side,
// red, green, blue and grey; the lower half a ramp that grows to the right and downward.

namespace outside::cooled {

struct SceneLight {
    double red, green, blue;
};

inline constexpr SceneLight kScenePatches[4] = {
    {0.90, 0.15, 0.15},
    {0.15, 0.90, 0.15},
    {0.15, 0.15, 0.90},
    {0.50, 0.50, 0.50},
};

struct Scene {
    // Light reaching the sensor; a sample is light x brightness x exposure / 100 ms x
    // (1 + gain / 100) of full scale, saturating there.
    double brightness = 1.0;
};

// The ramp of the lower half is the sum of a part that grows to the right and one that grows
// downward (a renderer takes each once per column or row).
inline double rampColumnLevel(int x, int w)
{
    return 0.7 * x / w;
}

inline double rampRowLevel(int y, int h)
{
    return 0.3 * (y - h / 2) / (h - h / 2);
}

inline SceneLight sceneLight(int x, int y, int w, int h)
{
    if (y < h / 2) return kScenePatches[x * 4 / w];
    const double level = rampColumnLevel(x, w) + rampRowLevel(y, h);
    return {level, level, level};
}

}  // namespace outside::cooled
