#include "installer/screen.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "installer/fields.h"

namespace inst {
namespace {

// Positions are the text screen's, from 1; curses counts from 0.
constexpr int kLabelColumn = 4;
constexpr int kValueColumn = 32;  // the value's text, after its " "
constexpr int kTitleRow = 1, kHelpRow = 25;
constexpr int kTitleRightColumn = 60;
// The widest edit on the screen: from the value column to column 79.
constexpr size_t kEditWidth = kScreenColumns - kValueColumn;

// The keys the installer tells apart, by their PC key codes.
enum Key : int {
    kGone = -1,  // the terminal went away: nothing more will come
    kNone = 0,
    kEnter = 13,
    kEsc = 27,
    kBackspace = 8,
    kUp = 0x4800,
    kDown = 0x5000,
    kLeft = 0x4B00,
    kRight = 0x4D00,
    kHome = 0x4700,
    kEnd = 0x4F00,
    kInsert = 0x5200,
    kDelete = 0x5300,
    kF10 = 0x4400,
};

void put(int row, int column, std::string_view s, attr_t attr = A_NORMAL) {
    // Never past the last column: the screen does not wrap or scroll.
    const int room = kScreenColumns - (column - 1);
    if (room <= 0) return;
    const auto n = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(room)));
    attrset(attr);
    mvaddnstr(row - 1, column - 1, s.data(), n);
    attrset(A_NORMAL);
}

void put_wide(int row, int column, const wchar_t* s) { mvaddwstr(row - 1, column - 1, s); }

void cursor_off() {
    curs_set(0);
    move(kScreenRows - 1, 0);
}

void highlight_row(int row) { mvchgat(row - 1, 0, kScreenColumns, A_REVERSE, 0, nullptr); }

void draw_frame() {
    erase();
    char title[64];
    std::snprintf(title, sizeof title, "   Inkwellington installer version %d.%d", app::kConfigVersionMajor,
                  app::kConfigVersionMinor);
    put(kTitleRow, 1, title);
    put(kTitleRow, kTitleRightColumn, "RUN TIME DEFAULTS ");
    highlight_row(kTitleRow);
    // The help line's arrows are code page 437 characters 0x17 (up-down
    // arrow) and 0x11 0xC4 0xD9 (the Enter-key sign).
    put_wide(kHelpRow, 1, L"   \u21A8 moves, \u25C4\u2500\u2518 toggles or edits, Esc aborts, F10 saves changes");
    highlight_row(kHelpRow);
}

void draw_field(const Field& f, const app::ConfigBlock& block, bool current) {
    move(f.row - 1, kLabelColumn - 1);
    clrtoeol();
    put(f.row, kLabelColumn, f.label, current ? A_REVERSE : A_NORMAL);
    put(f.row, kLabelColumn + static_cast<int>(f.label.size()), shown_value(f, block));
}

void draw_all(const app::ConfigBlock& block) {
    draw_frame();
    for (const Field& f : fields()) draw_field(f, block, false);
}

bool big_enough() { return COLS >= kScreenColumns && LINES >= kScreenRows; }

std::string size_message() {
    return "inkminst needs a terminal of 80 x 25 or more; this one is " + std::to_string(COLS) + " x " +
           std::to_string(LINES) + ".";
}

// Waits, telling why, until the terminal is large enough again. False when
// Esc was pressed meanwhile.
bool wait_until_big_enough() {
    while (!big_enough()) {
        erase();
        mvaddstr(0, 0, size_message().c_str());
        refresh();
        wint_t ch;
        const int got = get_wch(&ch);
        if (got == ERR || (got == OK && ch == 27)) return false;
    }
    return true;
}

// The next key as a PC key code (the character, or the scan code in the
// high byte for a cursor or function key). A resize of the terminal redraws
// through `redraw` and reads on.
template <typename Redraw>
int read_key(Redraw redraw) {
    for (;;) {
        wint_t ch = 0;
        const int got = get_wch(&ch);
        if (got == ERR) return kGone;
        if (got == KEY_CODE_YES) {
            switch (ch) {
                case KEY_UP: return kUp;
                case KEY_DOWN: return kDown;
                case KEY_LEFT: return kLeft;
                case KEY_RIGHT: return kRight;
                case KEY_HOME: return kHome;
                case KEY_END: return kEnd;
                case KEY_IC: return kInsert;
                case KEY_DC: return kDelete;
                case KEY_BACKSPACE: return kBackspace;
                case KEY_ENTER: return kEnter;
                case KEY_RESIZE: {
                    const bool big = wait_until_big_enough();
                    redraw();
                    if (!big) return kEsc;  // nothing is saved
                    continue;
                }
                default:
                    if (ch == static_cast<wint_t>(KEY_F(10))) return kF10;
                    return kNone;
            }
        }
        if (ch == L'\r' || ch == L'\n') return kEnter;
        if (ch == 127 || ch == 8) return kBackspace;
        if (ch == 27) return kEsc;
        // The block holds DOS names and numbers: printable ASCII only.
        if (ch >= 32 && ch < 127) return static_cast<int>(ch);
        return kNone;
    }
}

// The line editor: at most `n` characters at (row, column), shown through
// a window of at most kEditWidth columns that follows the cursor. Starts in
// overwrite mode (thin cursor); Insert switches to insert mode (tall
// cursor). The initial text is fed in as if typed.
class LineEditor {
public:
    LineEditor(int row, int column, size_t n) : row_(row), column_(column), n_(n), width_(std::min(n, kEditWidth)) {}

    template <typename Redraw>
    std::string run(std::string_view initial, Redraw redraw_screen) {
        set_shape();
        for (char c : initial) type(c);
        for (;;) {
            draw();
            const int key = read_key([&] {
                redraw_screen();
                set_shape();
            });
            switch (key) {
                case kEnter:
                case kGone:
                    curs_set(1);
                    return text_;
                case kEsc:
                    text_.clear();
                    pos_ = 0;
                    break;
                case kBackspace:
                    if (pos_ > 0) text_.erase(--pos_, 1);
                    break;
                case kDelete:
                    if (pos_ < text_.size()) text_.erase(pos_, 1);
                    break;
                case kLeft:
                    if (pos_ > 0) --pos_;
                    break;
                case kRight:
                    if (pos_ < text_.size()) ++pos_;
                    break;
                case kHome: pos_ = 0; break;
                case kEnd: pos_ = text_.size(); break;
                case kInsert:
                    insert_ = !insert_;
                    set_shape();
                    break;
                default:
                    if (key >= 32 && key < 127) type(static_cast<char>(key));
                    break;
            }
        }
    }

private:
    void type(char c) {
        if (pos_ == text_.size()) {
            if (text_.size() < n_) text_ += c, ++pos_;
        } else if (!insert_) {
            text_[pos_++] = c;
        } else if (text_.size() < n_) {
            text_.insert(pos_++, 1, c);
        }
    }

    // Thin in overwrite mode, tall in insert mode, where the terminal can.
    void set_shape() const { curs_set(insert_ ? 2 : 1); }

    void draw() {
        // A window narrower than the text keeps the cursor inside it.
        if (pos_ < first_) first_ = pos_;
        if (n_ > width_ && pos_ >= first_ + width_) first_ = pos_ - width_ + 1;
        std::string shown;
        for (size_t i = first_; i < first_ + width_; ++i) shown += i < text_.size() ? text_[i] : '_';
        put(row_, column_, shown);
        move(row_ - 1, column_ - 1 + static_cast<int>(pos_ - first_));
        refresh();
    }

    int row_, column_;
    size_t n_, width_;
    std::string text_;
    size_t pos_ = 0, first_ = 0;
    bool insert_ = false;
};

class Terminal {
public:
    Terminal() {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) return;
        set_term(screen_);
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        set_escdelay(25);
    }
    ~Terminal() {
        if (!screen_) return;
        attrset(A_NORMAL);
        erase();
        refresh();
        curs_set(1);
        endwin();
        delscreen(screen_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    bool ok() const { return screen_ != nullptr; }

private:
    SCREEN* screen_ = nullptr;
};

}  // namespace

EditResult edit_on_screen(app::ConfigBlock& block) {
    const Terminal terminal;
    if (!terminal.ok()) return {std::nullopt, "inkminst needs a terminal of 80 x 25 or more."};
    if (!big_enough()) return {std::nullopt, size_message()};

    const auto list = fields();
    size_t current = 0;
    const auto redraw = [&] {
        draw_all(block);
        draw_field(list[current], block, true);
        refresh();
    };
    draw_all(block);
    for (;;) {
        draw_field(list[current], block, true);
        cursor_off();
        refresh();
        const int key = read_key([&] {
            redraw();
            cursor_off();
        });
        const Field& f = list[current];
        draw_field(f, block, false);
        switch (key) {
            case kEnter:
                if (f.action == Action::Number || f.action == Action::Text || f.action == Action::Path) {
                    LineEditor editor(f.row, kValueColumn, edit_length(f));
                    const std::string typed = editor.run(edit_text(f, block), redraw);
                    store_typed(f, block, typed);
                } else {
                    toggle(f, block);
                }
                break;
            case kUp: current = current == 0 ? list.size() - 1 : current - 1; break;
            case kDown: current = current + 1 == list.size() ? 0 : current + 1; break;
            case kHome: current = 0; break;
            case kEnd: current = list.size() - 1; break;
            case kEsc:
            case kGone: return {Outcome::Abort, {}};
            case kF10: return {Outcome::Save, {}};
            default: break;
        }
    }
}

}  // namespace inst
