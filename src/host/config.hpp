// The application configuration: everything the window and the page get from the host, fixed at build time.
// Plain data, no toolkit types, so it can be built off the main thread and checked in unit tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovelo {

// What the program itself reads of its identity; the rest (description, authors, package name) reaches the
// Windows resources, the desktop metadata and the package straight from the build.
struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;  // reverse-domain; also names the web view's data and cache folders
};

struct Size {
    int width = 0;
    int height = 0;
};

struct WindowConfig {
    std::string label;
    std::string page;  // path under the application origin
    std::string title;
    Size inner_size;
    Size min_inner_size;
    bool create_at_start = true;
    bool visible = true;
    bool focused = true;
    bool resizable = true;
    bool decorated = true;
    bool centred = false;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool zoom_keys = false;  // off: Ctrl with +, - or the wheel never zooms the web view
    bool javascript = true;
    bool developer_tools = false;
};

// Where the page lives and how its calls reach the host. The bridge script is given these values when it
// is placed in the page, so they are written nowhere else.
struct BridgeConfig {
    bool host_bridge = true;
    std::string app_scheme;    // serves the page files
    std::string app_origin;    // the page's origin: app_scheme + "://" + its host
    std::string ipc_scheme;    // carries command calls
    std::string command_base;  // a call to NAME is a POST to command_base + the encoded NAME
    std::string slice_path;    // command_base + slice_path + "ID/INDEX" is one slice of a large answer
    std::string slices_type;   // the content type of the answer that announces a sliced byte answer
    // command_base + upload_path + "start/SIZE" begins an upload, + "ID/INDEX" is one of its pieces
    std::string upload_path;
    // The global in which a shell's web-process extension, where there is one, places a faster read_pdf for the
    // bridge to take; empty, or the global absent, and read_pdf is posted like every other call.
    std::string file_reader;
};

// Who may call the host's commands: a page of one of these origins in one of these windows.
struct PermissionGrant {
    std::vector<std::string> windows;
    std::vector<std::string> origins;
};

struct Config {
    Identity identity;
    std::vector<WindowConfig> windows;
    BridgeConfig bridge;
    PermissionGrant grant;
};

// Builds the one configuration of this program. Run on the configuration thread at start-up.
Config build_config();

// True when a page of `origin` in the window labelled `window` may call host commands.
// Origins are compared as whole strings ("ovelo://localhost", no path, no trailing slash).
bool grant_allows(const PermissionGrant& grant, std::string_view window, std::string_view origin);

// The address a window opens: its page under the application origin.
std::string page_uri(const BridgeConfig& bridge, const WindowConfig& window);

}  // namespace ovelo
