// The desktop's clipboard on X11 (under Wayland through XWayland): a
// connection of its own beside the window's, with a small unmapped window
// that owns the CLIPBOARD selection while the program's offer stands. It
// answers requests as a selection owner must (TARGETS, TIMESTAMP, MULTIPLE,
// the picture's forms), is polled at every input poll, and at the end hands
// the offer to a clipboard manager that asks for it (SAVE_TARGETS). When
// another program takes the clipboard (XFixes says so), its TARGETS are
// asked for at once, without waiting, so Paste knows whether it offers a
// picture.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "platform/desktop_clipboard.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Another program's answer comes within this, or not at all.
constexpr auto kAnswerWait = std::chrono::milliseconds(2000);
// A whole picture in pieces comes within this: no sender keeps Paste waiting longer.
constexpr auto kTransferWait = std::chrono::milliseconds(10000);
// A clipboard manager takes the offer within this at the end.
constexpr auto kHandOverWait = std::chrono::milliseconds(3000);
// The most a picture from another program may take over the wire.
constexpr size_t kMaxTransfer = size_t{64} << 20;
// Input polls come far more often: the connection is read at most this often.
constexpr auto kServeEvery = std::chrono::milliseconds(1);

// Xlib's error handler is one for the whole process, and the default (and
// SDL's, which ends in it) ends the program. An error on the clipboard's
// own connection comes from another program (a requestor whose window went
// before its answer) and is no reason to end; any other goes on as before.
::Display* g_clipboard_display = nullptr;
XErrorHandler g_previous_handler = nullptr;

int clipboard_error(::Display* dpy, XErrorEvent* error) {
    if (dpy == g_clipboard_display) return 0;
    return g_previous_handler ? g_previous_handler(dpy, error) : 0;
}

class X11Clipboard : public DesktopClipboard {
public:
    explicit X11Clipboard(::Display* dpy) : dpy_(dpy) {
        g_clipboard_display = dpy_;
        g_previous_handler = XSetErrorHandler(clipboard_error);
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(dpy_, window_, PropertyChangeMask);
        const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "INCR",
                               "image/png", "image/bmp", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "INKM_CLIPBOARD",
                               "INKM_TARGETS"};
        Atom* slots[] = {&clipboard_, &targets_, &timestamp_, &multiple_, &incr_,
                         &png_, &bmp_, &manager_, &save_targets_, &property_,
                         &targets_property_};
        static_assert(sizeof names / sizeof names[0] == sizeof slots / sizeof slots[0]);
        Atom atoms[std::size(names)];
        XInternAtoms(dpy_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
        for (size_t i = 0; i < std::size(names); ++i) *slots[i] = atoms[i];
        // One request may carry this much; a larger answer would be refused.
        long units = XExtendedMaxRequestSize(dpy_);
        if (units == 0) units = XMaxRequestSize(dpy_);
        max_property_ = static_cast<size_t>(units) * 4 - 1024;
        int error_base = 0, major = 0, minor = 0;
        // The version is asked first, as the extension requires.
        if (XFixesQueryExtension(dpy_, &fixes_event_, &error_base) && XFixesQueryVersion(dpy_, &major, &minor)) {
            XFixesSelectSelectionInput(dpy_, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
            owner_changed(XGetSelectionOwner(dpy_, clipboard_), CurrentTime);
        } else {
            fixes_event_ = -1;
        }
        XFlush(dpy_);
    }
    ~X11Clipboard() override {
        XDestroyWindow(dpy_, window_);
        XCloseDisplay(dpy_);
        XSetErrorHandler(g_previous_handler);
        g_clipboard_display = nullptr;
    }

    void offer(const MonoPicture& picture) override {
        png_data_ = encode_png(picture);
        bmp_data_ = encode_bmp(picture);
        if (png_data_.empty()) return;
        owned_since_ = server_time();
        XSetSelectionOwner(dpy_, clipboard_, window_, owned_since_);
        owned_ = XGetSelectionOwner(dpy_, clipboard_) == window_;
        XFlush(dpy_);
    }

    DesktopPicture take(int max_width, int max_height) override {
        const Window owner = XGetSelectionOwner(dpy_, clipboard_);
        if (owner == None || owner == window_) return {};
        const Time time = server_time();
        std::vector<uint8_t> list;
        Atom type = None;
        if (!fetch(targets_, time, list, type) || type != XA_ATOM) return {};
        bool has_png = false, has_bmp = false;
        for (size_t i = 0; i + sizeof(Atom) <= list.size(); i += sizeof(Atom)) {
            Atom a;
            std::memcpy(&a, list.data() + i, sizeof a);
            has_png = has_png || a == png_;
            has_bmp = has_bmp || a == bmp_;
        }
        if (!has_png && !has_bmp) return {};
        std::vector<uint8_t> data;
        if (!fetch(has_png ? png_ : bmp_, time, data, type)) return {DesktopOutcome::Unreadable, {}};
        return has_png ? decode_png(data, max_width, max_height) : decode_bmp(data, max_width, max_height);
    }

    bool has_picture() override {
        serve();
        return foreign_picture_;
    }

    void serve() override {
        const auto now = Clock::now();
        if (now - last_serve_ < kServeEvery) return;
        last_serve_ = now;
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            handle(ev);
        }
    }

    void hand_over() override {
        last_serve_ = {};
        serve();
        if (!owned_) return;
        if (XGetSelectionOwner(dpy_, manager_) == None) return;
        XConvertSelection(dpy_, manager_, save_targets_, property_, window_, server_time());
        XFlush(dpy_);
        // The manager asks for the forms it keeps, then says it has them.
        wait_for([&](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.selection == manager_;
        }, kHandOverWait);
    }

private:
    // The server's time now: the stamp of a change to the window's own property.
    Time server_time() {
        XChangeProperty(dpy_, window_, property_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent ev{};
        if (wait_for([&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
                       e.xproperty.state == PropertyNewValue;
            }, kAnswerWait, &ev))
            return ev.xproperty.time;
        return CurrentTime;
    }

    // Handles events until one matches (it is not handled then, but copied
    // to `matched`), or the time is up; false then.
    bool wait_for(const std::function<bool(const XEvent&)>& match, Clock::duration limit,
                  XEvent* matched = nullptr) {
        XFlush(dpy_);
        const auto end = Clock::now() + limit;
        for (;;) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (match(ev)) {
                    if (matched) *matched = ev;
                    return true;
                }
                handle(ev);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    // Asks the owner of the clipboard for `target` and reads the answer,
    // in pieces when it comes so (INCR); false when none comes whole.
    bool fetch(Atom target, Time time, std::vector<uint8_t>& out, Atom& type) {
        out.clear();
        XDeleteProperty(dpy_, window_, property_);
        XConvertSelection(dpy_, clipboard_, target, property_, window_, time);
        XEvent ev{};
        if (!wait_for([&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window_ &&
                       e.xselection.target == target && e.xselection.property != targets_property_;
            }, kAnswerWait, &ev))
            return false;
        if (ev.xselection.property == None) return false;
        int format = 0;
        if (!read_property(out, type, format, false)) return false;
        if (type != incr_) {
            XDeleteProperty(dpy_, window_, property_);
            return true;
        }
        // Pieces: each new value of the property is read and deleted, which
        // asks for the next; an empty one ends the transfer.
        out.clear();
        XDeleteProperty(dpy_, window_, property_);
        const auto end = Clock::now() + kTransferWait;
        for (;;) {
            if (Clock::now() > end) return false;
            if (!wait_for([&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window_ &&
                           e.xproperty.atom == property_ && e.xproperty.state == PropertyNewValue;
                }, kAnswerWait))
                return false;
            std::vector<uint8_t> piece;
            if (!read_property(piece, type, format, true)) return false;
            if (piece.empty()) return true;
            if (out.size() + piece.size() > kMaxTransfer) return false;
            out.insert(out.end(), piece.begin(), piece.end());
        }
    }

    // The window's property as bytes (32-bit items as Xlib hands them, in longs).
    bool read_property(std::vector<uint8_t>& out, Atom& type, int& format, bool remove) {
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const long max_longs = static_cast<long>(kMaxTransfer / 4);
        if (XGetWindowProperty(dpy_, window_, property_, 0, max_longs, remove ? True : False, AnyPropertyType,
                               &type, &format, &items, &after, &data) != Success)
            return false;
        const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (data) out.assign(data, data + items * unit);
        if (data) XFree(data);
        return after == 0 && (type == None || format == 8 || format == 16 || format == 32);
    }

    void handle(const XEvent& ev) {
        if (ev.type == SelectionClear && ev.xselectionclear.selection == clipboard_) {
            owned_ = false;
        } else if (ev.type == SelectionRequest) {
            answer(ev.xselectionrequest);
        } else if (fixes_event_ >= 0 && ev.type == fixes_event_ + XFixesSelectionNotify) {
            const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
            if (n.selection == clipboard_) owner_changed(n.owner, n.selection_timestamp);
        } else if (ev.type == SelectionNotify && ev.xselection.requestor == window_ &&
                   ev.xselection.target == targets_ && ev.xselection.property == targets_property_) {
            foreign_picture_ = offers_picture(targets_property_);
        }
    }

    // A new owner of the clipboard: when it is another program, its list of
    // forms is asked for; the answer comes as an event.
    void owner_changed(Window owner, Time time) {
        foreign_picture_ = false;
        if (owner == None || owner == window_) return;
        XConvertSelection(dpy_, clipboard_, targets_, targets_property_, window_, time);
    }

    // The list of forms in the window's `property` names PNG or BMP.
    bool offers_picture(Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(dpy_, window_, property, 0, 1024, True, XA_ATOM, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::any_of(atoms, atoms + items, [&](Atom a) { return a == png_ || a == bmp_; });
        }
        if (data) XFree(data);
        return found;
    }

    // One target into the requestor's property; false when refused.
    bool convert(Window requestor, Atom target, Atom property) {
        if (target == targets_) {
            const Atom list[] = {targets_, timestamp_, multiple_, png_, bmp_};
            XChangeProperty(dpy_, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), static_cast<int>(std::size(list)));
            return true;
        }
        if (target == timestamp_) {
            const long t = static_cast<long>(owned_since_);
            XChangeProperty(dpy_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&t), 1);
            return true;
        }
        const std::vector<uint8_t>* data = target == png_ ? &png_data_ : target == bmp_ ? &bmp_data_ : nullptr;
        // The clipboard holds at most a screen's picture: it always fits one request.
        if (!data || data->empty() || data->size() > max_property_) return false;
        XChangeProperty(dpy_, requestor, property, target, 8, PropModeReplace, data->data(),
                        static_cast<int>(data->size()));
        return true;
    }

    void answer(const XSelectionRequestEvent& req) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = req.display;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        reply.property = None;
        // An old client names no property: the target stands for it.
        const Atom property = req.property == None ? req.target : req.property;
        const bool ours = req.selection == clipboard_ && owned_ &&
                          (req.time == CurrentTime || req.time >= owned_since_);
        if (ours && req.target == multiple_ && req.property != None) {
            // Pairs of target and property; a refused one gets None as its property.
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Some clients call the pairs' type ATOM: any type is taken.
            if (XGetWindowProperty(dpy_, req.requestor, req.property, 0, 1024, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                data && format == 32) {
                auto* pairs = reinterpret_cast<Atom*>(data);
                for (unsigned long i = 0; i + 1 < items; i += 2)
                    if (pairs[i + 1] == None || !convert(req.requestor, pairs[i], pairs[i + 1])) pairs[i + 1] = None;
                XChangeProperty(dpy_, req.requestor, req.property, type, 32, PropModeReplace, data,
                                static_cast<int>(items));
                reply.property = req.property;
            }
            if (data) XFree(data);
        } else if (ours && convert(req.requestor, req.target, property)) {
            reply.property = property;
        }
        XSendEvent(dpy_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(dpy_);
    }

    ::Display* dpy_;
    Window window_;
    Atom clipboard_, targets_, timestamp_, multiple_, incr_, png_, bmp_, manager_, save_targets_,
        property_, targets_property_;
    int fixes_event_ = -1;  // XFixes' first event number; -1 without it
    Clock::time_point last_serve_{};
    bool foreign_picture_ = false;
    size_t max_property_ = 0;
    std::vector<uint8_t> png_data_, bmp_data_;
    bool owned_ = false;
    Time owned_since_ = CurrentTime;
};

}  // namespace

std::unique_ptr<DesktopClipboard> make_x11_clipboard() {
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    return std::make_unique<X11Clipboard>(dpy);
}

}  // namespace platform
