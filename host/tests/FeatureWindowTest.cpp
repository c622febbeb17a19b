#include <gtest/gtest.h>

#include <Gui/FeatureWindow.h>

namespace {

struct Placement {
    const char* name;
    QSize size;
    QRect over;
    QRect available;
    QRect placed;
};

}  // namespace

// Where a feature window of a size goes over the host window on a screen: centred over the
// host where it fits inside the screen's available area with room for its frame (8 pixels
// at the sides and below, 40 above), else moved or cut to fit.
TEST(FeatureWindowPlacement, InsideTheScreenWithRoomForTheFrame)
{
    const QRect screen(0, 0, 1600, 1000);
    const Placement placements[] = {
        {"centred over a host that fills the screen", {1060, 700}, screen, screen, {270, 150, 1060, 700}},
        {"a host low on the screen: moved up", {1060, 700}, {0, 600, 1600, 400}, screen, {270, 292, 1060, 700}},
        {"a host at the right: moved left", {937, 642}, {1200, 0, 400, 1000}, screen, {655, 179, 937, 642}},
        {"larger than the screen: cut", {2000, 1200}, screen, screen, {8, 40, 1584, 952}},
        {"no host: centred on the screen", {1004, 635}, QRect(), screen, {298, 198, 1004, 635}},
        {"a screen beside the first", {800, 600}, QRect(), {1600, 0, 1280, 1024}, {1840, 228, 800, 600}},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        const QRect placed = Gui::placedInside(p.size, p.over, p.available);
        EXPECT_EQ(placed, p.placed) << placed.x() << ", " << placed.y() << " " << placed.width() << " x "
                                    << placed.height();
        EXPECT_TRUE(p.available.contains(placed.marginsAdded(QMargins(8, 40, 8, 8))));
    }
}
