/* Another program on the desktop, for the desktop tests:
 *   x11_peer manager OUT       a clipboard manager: owns CLIPBOARD_MANAGER,
 *                              and when a program ending asks it to keep its
 *                              clipboard (SAVE_TARGETS), fetches image/png
 *                              from CLIPBOARD into OUT and says it has it
 *   x11_peer vanish            asks the clipboard's owner for image/png into
 *                              a window it destroys at once, and leaves
 *   x11_peer drop WINDOW X Y PATH
 *                              drags PATH (as a file:// URI) over WINDOW at
 *                              root point (X, Y) and drops it there (XDND)
 * Prints "ready" when it is in place; exits 0 when its part is done, 1 when
 * the other side did not answer within 20 s. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Plays the other X client in a selection or XDND exchange, over one connection and one window
   that its functions share. main opens both and then runs a single mode. The manager and drop
   modes print that they are in place, then loop over next_event, which also ends the run on a
   timeout, and answer selection requests through notify. The drop mode sends its own side of the
   protocol through client_message; the third mode waits for no event. */
static Display* dpy;
static Window self;

static Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

/* The next event, or exit 1 when none comes in time. */
static void next_event(XEvent* ev) {
    /* Static, so the 20 s run from the first wait and cover the whole run rather than starting
       anew for each event. */
    static time_t start;
    if (!start) start = time(NULL);
    /* XPending also flushes queued requests, so the other side can get them before this sleeps. */
    while (!XPending(dpy)) {
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        if (time(NULL) - start > 20) {
            fprintf(stderr, "x11_peer: no answer\n");
            exit(1);
        }
        /* Wakes at least every 200 ms, so the deadline is checked even when the connection stays
           silent. */
        poll(&p, 1, 200);
    }
    XNextEvent(dpy, ev);
}

/* Answers a selection request, echoing its fields so that the asker can match the reply. A
   property of None means refused; otherwise the data must be stored, or the work done, before this
   is called. */
static void notify(const XSelectionRequestEvent* req, Atom property) {
    XSelectionEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.requestor = req->requestor;
    reply.selection = req->selection;
    reply.target = req->target;
    reply.property = property;
    reply.time = req->time;
    /* With an empty event mask the event goes to the client that created the window, whatever
       events it has selected. */
    XSendEvent(dpy, req->requestor, False, NoEventMask, (XEvent*)&reply);
    XFlush(dpy);
}

static int manager(const char* out) {
    Atom manager_atom = atom("CLIPBOARD_MANAGER"), save = atom("SAVE_TARGETS"), clipboard = atom("CLIPBOARD"),
         png = atom("image/png"), prop = atom("X11_PEER");
    XSetSelectionOwner(dpy, manager_atom, self, CurrentTime);
    XFlush(dpy);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent ev;
        next_event(&ev);
        if (ev.type != SelectionRequest || ev.xselectionrequest.target != save) continue;
        /* Copied because the wait below reuses ev, and the reply still needs the request. */
        XSelectionRequestEvent req = ev.xselectionrequest;
        XConvertSelection(dpy, clipboard, png, prop, self, req.time);
        do next_event(&ev);
        while (ev.type != SelectionNotify);
        /* None means the clipboard's owner could not supply the picture, so the refusal is passed
           on to the asker. */
        if (ev.xselection.property == None) {
            notify(&req, None);
            return 1;
        }
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = NULL;
        /* The length counts 32-bit units, so up to 64 MiB is read; True deletes the property once
           it is read to its end. */
        XGetWindowProperty(dpy, self, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format, &items, &after, &data);
        FILE* f = fopen(out, "wb");
        if (!f || !data || fwrite(data, 1, items, f) != items) return 1;
        fclose(f);
        XFree(data);
        /* Sent after the file is closed, since the asker may exit as soon as it hears this. */
        notify(&req, req.property);
        return 0;
    }
}

static void client_message(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(dpy, to, False, NoEventMask, &ev);
    XFlush(dpy);
}

static int drop(Window target, int x, int y, const char* path) {
    Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
         status = atom("XdndStatus"), drop_atom = atom("XdndDrop"), finished = atom("XdndFinished"),
         selection = atom("XdndSelection"), copy = atom("XdndActionCopy"), uri_list = atom("text/uri-list");
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    /* A missing property still gives Success, so the data and the item count are tested too. */
    if (XGetWindowProperty(dpy, target, aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) !=
            Success ||
        !data || items != 1) {
        fprintf(stderr, "x11_peer: the window takes no drops\n");
        return 1;
    }
    /* Format 32 data arrives as an array of long. The lower of the two versions is used: a target
       at 4 gets 4, one at 7 gets 5. */
    long version = *(long*)data < 5 ? *(long*)data : 5;
    XFree(data);
    /* The URI: every byte outside the unreserved set and "/" percent-encoded. */
    char uri[8192] = "file://";
    size_t n = strlen(uri);
    for (const unsigned char* c = (const unsigned char*)path; *c && n + 4 < sizeof uri; ++c) {
        /* A space, for example, becomes %20. */
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || strchr("/-._~", *c))
            uri[n++] = (char)*c;
        else
            n += (size_t)sprintf(uri + n, "%%%02X", *c);
    }
    strcpy(uri + n, "\r\n");
    /* Ownership comes before the first message, because the target may ask for the URI from then
       on. */
    XSetSelectionOwner(dpy, selection, self, CurrentTime);
    printf("ready\n");
    fflush(stdout);
    /* The version sits in the top byte; bit 0 stays clear, as the types offered fit in the three
       slots that follow. */
    client_message(target, enter, (long)self, version << 24, (long)uri_list, None, None);
    /* The root point is packed into one value: (100, 50) gives 0x00640032. */
    client_message(target, position, (long)self, 0, ((long)x << 16) | y, CurrentTime, (long)copy);
    for (;;) {
        XEvent ev;
        next_event(&ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == status) {
            /* Bit 0 of the status says whether the target would accept a drop at this point. */
            if (!(ev.xclient.data.l[1] & 1)) {
                fprintf(stderr, "x11_peer: the window refuses the drop\n");
                return 1;
            }
            client_message(target, drop_atom, (long)self, 0, CurrentTime, 0, 0);
        } else if (ev.type == SelectionRequest) {
            XSelectionRequestEvent req = ev.xselectionrequest;
            /* Older clients may name no property; by convention the target atom then serves as its
               name. */
            Atom property = req.property == None ? req.target : req.property;
            if (req.target == uri_list) {
                XChangeProperty(dpy, req.requestor, property, uri_list, 8, PropModeReplace, (unsigned char*)uri,
                                (int)strlen(uri));
                notify(&req, property);
            } else {
                notify(&req, None);
            }
        } else if (ev.type == ClientMessage && ev.xclient.message_type == finished) {
            return 0;
        }
    }
}

static int vanish(void) {
    /* The server handles requests in order, so the owner is asked before the window goes and its
       answer finds no requestor. */
    XConvertSelection(dpy, atom("CLIPBOARD"), atom("image/png"), atom("X11_PEER"), self, CurrentTime);
    XDestroyWindow(dpy, self);
    /* Waits until the server has processed both requests, which might otherwise still be queued at
       exit. */
    XSync(dpy, False);
    return 0;
}

int main(int argc, char** argv) {
    dpy = XOpenDisplay(NULL);
    if (!dpy) return 1;
    /* Never mapped: it serves just as selection owner, requestor and drag source. */
    self = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    if (argc == 3 && strcmp(argv[1], "manager") == 0) return manager(argv[2]);
    if (argc == 2 && strcmp(argv[1], "vanish") == 0) return vanish();
    /* Base 0 lets the window id be given in decimal or as 0x hex. */
    if (argc == 6 && strcmp(argv[1], "drop") == 0)
        return drop((Window)strtoul(argv[2], NULL, 0), atoi(argv[3]), atoi(argv[4]), argv[5]);
    fprintf(stderr, "usage: x11_peer manager OUT | vanish | drop WINDOW X Y PATH\n");
    return 2;
}
