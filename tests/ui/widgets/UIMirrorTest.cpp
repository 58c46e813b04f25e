// The mirror effect on the meshes that images and raw images really build.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasRenderer.h"
#include "ui/widgets/UIMirror.h"

namespace {

using Framework::UIMirror;
using Mirror = UIMirror::MirrorType;

// Compares the mesh an image builds on its own with the one it builds once a UIMirror sits beside
// it. MakeImage sets up the image, Shown steps a frame so the mesh is rebuilt and returns its
// vertices, and Xs reduces a run of them to its distinct x positions. The rectangle spans x -100
// to 100 and y -50 to 50, so the mirror axes lie at 0.
class UIMirrorTest : public kivtest::UiTest {
protected:
    // A 200 x 100 image centred on its pivot, showing a 64 x 32 sprite (unless told otherwise) at
    // one pixel per unit.
    engine::Image* MakeImage(engine::Image::Type type, engine::Vector4 border = {}, int width = 64) {
        texture = std::make_unique<engine::Texture2D>(width, 32);
        auto sprite = engine::Sprite::Create("half", engine::Ref<engine::Texture2D>(texture.get()),
                                             {0, 0, static_cast<float>(width), 32});
        sprite->SetBorder(border);
        auto* image = Add<engine::Image>(Rect("pic", {200, 100}));
        image->SetSprite(engine::AssetStore::Add(std::move(sprite)).Get());
        image->SetType(type);
        return image;
    }
    // Returns a copy, so a result taken before a change can still be compared after the mesh is
    // rebuilt.
    static std::vector<engine::Vector3> Vertices(engine::Image* image) {
        return image->canvasRenderer()->GetMesh().vertices;
    }
    std::vector<engine::Vector3> Shown(engine::Image* image) {
        Frame();
        return Vertices(image);
    }
    // Reads the half-open range from..to. Corners shared by the triangles collapse in the set, so
    // a quad's six vertices leave just its left and right edge.
    static std::set<float> Xs(const std::vector<engine::Vector3>& v, std::size_t from, std::size_t to) {
        std::set<float> out;
        for (std::size_t i = from; i < to; ++i) out.insert(v[i].x);
        return out;
    }

    // Holds the texture of the latest MakeImage call; each call replaces the one before.
    std::unique_ptr<engine::Texture2D> texture;
};

TEST_F(UIMirrorTest, ASimpleImageIsSqueezedIntoItsLeftHalfAndMirroredIntoTheRight) {
    engine::Image* image = MakeImage(engine::Image::Type::Simple);
    ASSERT_EQ(Shown(image).size(), 4u) << "one quad";
    auto* mirror = UIMirror::Get(&image->sceneObject());
    EXPECT_EQ(UIMirror::Get(&image->sceneObject()), mirror);
    const auto v = Shown(image);
    // The mirrored mesh is a plain triangle list: six vertices for each half instead of the quad's
    // four shared corners.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(Xs(v, 0, 6), (std::set<float>{-100, 0}));
    EXPECT_EQ(Xs(v, 6, 12), (std::set<float>{0, 100}));

    mirror->SetMirrorType(Mirror::Quarter);
    const auto q = Shown(image);
    // Four copies of six vertices, one for each quarter.
    ASSERT_EQ(q.size(), 24u);
    float maxY = -1000, minY = 1000;
    for (std::size_t i = 0; i < 6; ++i) maxY = std::max(maxY, q[i].y), minY = std::min(minY, q[i].y);
    EXPECT_EQ(minY, -50);
    EXPECT_EQ(maxY, 0) << "the bottom-left quarter first";

    mirror->SetMirrorType(Mirror::Vertical);
    mirror->SetNativeSize();
    // The sprite is 64 x 32 and shows half the picture, so a vertical mirror doubles the height
    // alone: 64 x 64.
    EXPECT_EQ(mirror->rectTransform()->sizeDelta(), (engine::Vector2{64, 64}));
    // With both anchors at one point, sizeDelta is the real size rather than an offset from the
    // parent's.
    EXPECT_EQ(mirror->rectTransform()->anchorMax(), mirror->rectTransform()->anchorMin());
}

TEST_F(UIMirrorTest, ASlicedImageWithoutBorderDrawsAsASimpleOne) {
    engine::Image* simple = MakeImage(engine::Image::Type::Simple);
    UIMirror::Get(&simple->sceneObject())->SetMirrorType(Mirror::Quarter);
    engine::Image* sliced = MakeImage(engine::Image::Type::Sliced);
    UIMirror::Get(&sliced->sceneObject())->SetMirrorType(Mirror::Quarter);
    Frame();
    // Compares count, order and positions at once; both images have the same rectangle.
    EXPECT_EQ(Vertices(sliced), Vertices(simple));
}

TEST_F(UIMirrorTest, AWideLeftBorderPinsToTheCentreAndEmptyPiecesAreDropped) {
    // A left border of 150 on a 200-wide rectangle and no others: of the nine pieces only the
    // middle-left one keeps an area once the columns right of the centre are pinned to it.
    engine::Image* image = MakeImage(engine::Image::Type::Sliced, {150, 0, 0, 0}, 200);
    UIMirror::Get(&image->sceneObject());
    const auto v = Shown(image);
    // The column edges would fall at -100, 50, 100 and 100; those past the centre move to 0,
    // leaving one column from -100 to 0. The top and bottom rows have no height, so one piece of
    // six vertices remains and is mirrored once.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(Xs(v, 0, 6), (std::set<float>{-100, 0}));
    EXPECT_EQ(Xs(v, 6, 12), (std::set<float>{0, 100}));
}

TEST_F(UIMirrorTest, TiledFilledAndDisabledLeaveTheMeshAlone) {
    for (auto type : {engine::Image::Type::Tiled, engine::Image::Type::Filled, engine::Image::Type::Simple}) {
        SCOPED_TRACE(static_cast<int>(type));
        engine::Image* image = MakeImage(type);
        const auto before = Shown(image);
        auto* mirror = UIMirror::Get(&image->sceneObject());
        // A simple image would be mirrored, so here it is the disabled state that has to keep the
        // mesh unchanged.
        if (type == engine::Image::Type::Simple) mirror->SetEnabled(false);
        EXPECT_EQ(Shown(image), before);
    }
}

}  // namespace
