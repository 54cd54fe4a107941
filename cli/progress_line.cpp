#include "cli/progress_line.h"

TProgressLine::TProgressLine(std::FILE* terminal) : terminal_(terminal) {}

void TProgressLine::Show(int done, int total) {
    if (!terminal_) return;
    const TClock::time_point now = TClock::now();
    if (everDrawn_ && now - drawn_ < std::chrono::milliseconds(200)) return;
    // Carriage return, then erase to the end of the line (ANSI "EL"): the
    // new text replaces the old whatever their lengths.
    std::fprintf(terminal_, "\r\033[K%d of %d pictures", done, total);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    if (done > 0 && seconds > 0) std::fprintf(terminal_, ", %.0f a minute", done * 60 / seconds);
    std::fflush(terminal_);
    drawn_ = now;
    everDrawn_ = visible_ = true;
}

void TProgressLine::Hide() {
    if (!visible_) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    visible_ = false;
}
