// Watches the screen for the first-page benchmark. It copies the whole X screen through shared memory every few
// milliseconds (about 1 ms of the X server's time a copy, where a full xwd dump holds the server for 100-250 ms and
// so dates a change no better than that), and on every change prints a line "<monotonic ns> <text pixels in the
// page>". The page is the widest block of columns that are paper for a quarter of the screen's height, cut to the
// rows that are mostly paper across it; its text is the ink pixels inside. Paper is white and ink dark; with
// --dark, paper is the dark grey (34, 34, 34) of a dark page and ink light. Runs until its standard input closes.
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
constexpr int k_dark_paper = 34;
constexpr int k_dark_paper_slack = 4;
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

// What each pixel of the screen is: paper, ink (text or line art) or neither.
enum Look : std::uint8_t { k_other, k_paper, k_ink };

struct Rgb {
    int r, g, b;
};

Look white_page_look(Rgb c) {
    if (c.g >= k_white) return k_paper;
    return c.g < k_dark ? k_ink : k_other;
}

// The dark paper is told apart from the program's own dark panels by all three channels.
Look dark_page_look(Rgb c) {
    const auto near = [](int v) {
        return v >= k_dark_paper - k_dark_paper_slack && v <= k_dark_paper + k_dark_paper_slack;
    };
    if (near(c.r) && near(c.g) && near(c.b)) return k_paper;
    return c.g > k_dark ? k_ink : k_other;
}

long page_text(const std::vector<Look>& looks, int width, int height) {
    std::vector<int> column_paper(width, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) column_paper[x] += looks[y * width + x] == k_paper;
    }
    const auto cols = longest_run(width, [&](int x) { return column_paper[x] * 4 >= height; });
    if (!cols || cols->second - cols->first < k_min_page_width) return 0;
    const auto rows = longest_run(height, [&](int y) {
        int paper = 0;
        for (int x = cols->first; x <= cols->second; ++x) paper += looks[y * width + x] == k_paper;
        return paper * 2 >= cols->second - cols->first;
    });
    if (!rows) return 0;
    long ink = 0;
    for (int y = rows->first; y <= rows->second; ++y) {
        for (int x = cols->first; x <= cols->second; ++x) ink += looks[y * width + x] == k_ink;
    }
    return ink;
}

// The shift that brings a channel's mask down to its lowest 8 bits.
int channel_shift(unsigned long mask) {
    int shift = 0;
    while (mask > 0xff) {
        mask >>= 1;
        ++shift;
    }
    return shift;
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

    const bool dark = argc > 1 && std::string(argv[1]) == "--dark";
    const std::string keep = argc > 1 + dark ? argv[1 + dark] : "";
    const auto look_of = dark ? dark_page_look : white_page_look;
    const int red_shift = channel_shift(image->red_mask);
    const int green_shift = channel_shift(image->green_mask);
    const int blue_shift = channel_shift(image->blue_mask);
    std::vector<std::uint8_t> grey(static_cast<size_t>(width) * height);
    std::vector<Look> looks(grey.size());
    std::vector<std::uint8_t> last;
    while (!input_closed()) {
        XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes);
        const long long at = monotonic_ns();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < width; ++x) {
                const Rgb c{static_cast<int>((row[x] >> red_shift) & 0xff),
                            static_cast<int>((row[x] >> green_shift) & 0xff),
                            static_cast<int>((row[x] >> blue_shift) & 0xff)};
                grey[y * width + x] = static_cast<std::uint8_t>(c.g);
                looks[y * width + x] = look_of(c);
            }
        }
        if (grey != last) {
            last = grey;
            std::printf("%lld %ld\n", at, page_text(looks, width, height));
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
