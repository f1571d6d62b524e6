#include "shell/gtk/software_drawing.hpp"

#include <glib.h>

#include "host/render_node_posix.hpp"

namespace ovelo::gtk {

void prefer_software_drawing_without_gpu() {
    if (has_render_node()) return;
    // Without a GPU the page is drawn in software and handed over in shared memory either way; the web view's
    // DMA-BUF renderer would first load the software OpenGL stack in the window's process and wait on it,
    // which held the page's first frame up by about 110 ms.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // Nothing here draws with the toolkit's OpenGL, but the toolkit loads the software OpenGL stack to choose
    // its visuals when it opens an X display that has no choice stored yet (about 60 ms, before the web
    // process can start). Its choice is for OpenGL drawing only.
    g_setenv("GDK_GL", "disable", FALSE);
}

}  // namespace ovelo::gtk
