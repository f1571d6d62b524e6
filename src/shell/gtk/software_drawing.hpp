// The toolkit's and the web view's drawing set up for a machine without a GPU.
#pragma once

namespace ovelo::gtk {

// Sets, where the user has not, the switches that keep the software OpenGL stack out of start-up on a
// machine without a render node. Runs before the toolkit starts, which reads them; the web view's processes
// inherit them.
void prefer_software_drawing_without_gpu();

}  // namespace ovelo::gtk
