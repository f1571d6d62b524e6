// Watches the screen for the first-page benchmark. It copies the whole X screen through shared memory every few
// milliseconds (about 1 ms of the X server's time a copy, where a full xwd dump holds the server for 100-250 ms and
// so dates a change no better than that), and on every change prints a line "<monotonic ns> <dark pixels in the
// page>". The page is the widest block of columns that are white for a quarter of the screen's height, cut to the
// rows that are mostly white across it; its text is the dark pixels inside. Runs until its standard input closes.
// With a folder argument it also writes each changed screen there as <ns>.pgm (grey levels).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t k_white = 245;
constexpr std::uint8_t k_dark = 128;
constexpr int k_min_page_width = 200;
constexpr int k_pause_ms = 4;

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The longest run of indexes i in [0, n) for which ok(i) holds, as [first, last].
template <typename Ok>
std::optional<std::pair<int, int>> longest_run(int n, Ok ok) {
    std::optional<std::pair<int, int>> best;
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        if (i < n && ok(i)) {
            if (start < 0) start = i;
        } else if (start >= 0) {
            if (!best || i - 1 - start > best->second - best->first) best = std::pair{start, i - 1};
            start = -1;
        }
    }
    return best;
}

long page_text(const std::vector<std::uint8_t>& grey, int width, int height) {
    std::vector<int> column_white(width, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) column_white[x] += grey[y * width + x] >= k_white;
    }
    const auto cols = longest_run(width, [&](int x) { return column_white[x] * 4 >= height; });
    if (!cols || cols->second - cols->first < k_min_page_width) return 0;
    const auto rows = longest_run(height, [&](int y) {
        int white = 0;
        for (int x = cols->first; x <= cols->second; ++x) white += grey[y * width + x] >= k_white;
        return white * 2 >= cols->second - cols->first;
    });
    if (!rows) return 0;
    long dark = 0;
    for (int y = rows->first; y <= rows->second; ++y) {
        for (int x = cols->first; x <= cols->second; ++x) dark += grey[y * width + x] < k_dark;
    }
    return dark;
}

void write_pgm(const std::string& path, const std::vector<std::uint8_t>& grey, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P5 " << width << ' ' << height << " 255\n";
    out.write(reinterpret_cast<const char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
}

bool input_closed() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return false;
    char byte = 0;
    return read(STDIN_FILENO, &byte, 1) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "screen_poll: no X display with the shared-memory extension\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &segment, width, height);
    if (!image || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "screen_poll: the screen is not 32 bits a pixel\n");
        return 1;
    }
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);

    const std::string keep = argc > 1 ? argv[1] : "";
    const int green_shift = image->green_mask == 0xff00 ? 8 : 16;
    std::vector<std::uint8_t> grey(static_cast<size_t>(width) * height);
    std::vector<std::uint8_t> last;
    while (!input_closed()) {
        XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes);
        const long long at = monotonic_ns();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < width; ++x) grey[y * width + x] = static_cast<std::uint8_t>(row[x] >> green_shift);
        }
        if (grey != last) {
            last = grey;
            std::printf("%lld %ld\n", at, page_text(grey, width, height));
            std::fflush(stdout);
            if (!keep.empty()) write_pgm(keep + "/" + std::to_string(at) + ".pgm", grey, width, height);
        }
        usleep(k_pause_ms * 1000);
    }
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);
    return 0;
}
