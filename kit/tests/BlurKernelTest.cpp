/*
 * Pins the kernel sizes that blur radii lead to and checks that Gaussian kernels are normalised,
 * symmetric and rise to a single peak.
 */
#include "src/blur_p.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace zel;

TEST(BlurKernel, GaussianLengthFollowsTheRadius)
{
    struct Case {
        float radius;
        std::size_t length;
    };
    // Negative and fractional radii are accepted, and radius 0 still yields five entries.
    const Case cases[] = {{5.0f, 25}, {0.0f, 5}, {2.0f, 13}, {-1.5f, 11}, {9.99f, 45}, {0.2f, 5}};
    for (const Case& c : cases) {
        const std::vector<double> k = gaussianKernel(c.radius);
        EXPECT_EQ(k.size(), c.length) << "radius " << c.radius;
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-12);
        // The lengths are odd, so the last step compares with the middle entry: for five entries,
        // k[0] < k[1] < k[2].
        for (std::size_t i = 0; i < k.size() / 2; ++i) {
            EXPECT_EQ(k[i], k[k.size() - 1 - i]);
            EXPECT_LT(k[i], k[i + 1]) << "radius " << c.radius << " entry " << i;
        }
    }
}

TEST(BlurKernel, BoxSizeFromRadius)
{
    struct Case {
        float radius;
        int size;
    };
    const Case cases[] = {{10.0f, 19}, {13.0f, 24}, {20.0f, 38}, {11.0f, 21}};
    for (const Case& c : cases)
        EXPECT_EQ(boxSize(c.radius), c.size) << "radius " << c.radius;
}

} // namespace
