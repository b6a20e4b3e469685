/*
 * Checks with one look at the root's children whether given windows already lie on top in the
 * wanted order, and looks up the default root.
 */
#include "shell/platform/x11_stacking.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace chronar {

unsigned x11DefaultRoot(void* opaque) {
    auto* display = static_cast<Display*>(opaque);
    return display ? static_cast<unsigned>(DefaultRootWindow(display)) : 0;
}

bool x11StackedOnTop(void* opaque, unsigned root, const std::vector<unsigned>& ours,
                     const std::vector<unsigned>& passable) {
    auto* connection = static_cast<xcb_connection_t*>(opaque);
    if (!connection || root == 0) {
        return false;
    }
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree) {
        return false;
    }
    // The children come bottom to top: walk down from the top, ours expected last first.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // With children 7, 3, 4, 9, ours 3, 4 and 9 passable, the walk skips 9, matches 4 and then 3,
    // and stops with true before it sees 7. If 9 weren't passable it would return false at once.
    // An empty ours gives true.
    auto expected = ours.rbegin();
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0 && expected != ours.rend(); --i) {
        if (children[i] == *expected) {
            ++expected;
        } else if (std::find(passable.begin(), passable.end(), children[i]) == passable.end()) {
            return false;
        }
    }
    return expected == ours.rend();
}

} // namespace chronar
