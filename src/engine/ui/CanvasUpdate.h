// The user-interface phase of a frame. The player runs it after late update:
//   1. root canvases take the screen: canvas scalers set their scale factors, root rectangles
//      follow the screen and every rectangle below sees changed sizes of its parents;
//   2. the hooks that later parts of the interface add (scroll views report there), in the order
//      they were added;
//   3. layout: every rectangle marked for a layout rebuild is rebuilt, parents before children;
//   4. meshes: every graphic marked dirty rebuilds its geometry (through its mesh modifiers)
//      and its material, in the order it was marked;
//   5. every graphic under an enabled canvas records its clip rectangle, whether it is culled
//      (wholly outside its masks, or the hidden graphic of a mask) and the alpha of the canvas
//      groups above it, and colour cross-fades advance.
// Work marked during a step that already ran waits for the next frame. Main thread only.
#pragma once

#include <functional>

namespace engine {

class Graphic;
class RectTransform;

class CanvasUpdate {
public:
    CanvasUpdate() = delete;

    using Hook = std::function<void()>;
    // A hook that runs in step 2 of every phase; the id removes it.
    static int AddHook(Hook hook);
    static void RemoveHook(int id);

    // Queues a layout rebuild rooted at `root` (once per phase).
    static void QueueLayoutRebuild(RectTransform& root);
    // Queues a graphic's rebuild (once per phase).
    static void QueueGraphicRebuild(Graphic& graphic);

    // True while step 3 or step 4 runs.
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();

    static void Run();
    // Forgets queued rebuilds and the frame of the last fade step (a new player starts).
    static void Reset();
};

}  // namespace engine
