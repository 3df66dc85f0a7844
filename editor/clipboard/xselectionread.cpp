// SPDX-License-Identifier: MIT
#include "editor/clipboard/xselectionread.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = XSelectionRead::Outcome;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A property is read in pieces of this many 32-bit units: large enough
// that a picture takes a few requests, small enough for any server.
constexpr std::uint32_t kPieceUnits = std::uint32_t(1) << 20;
// Waits for the owner are broken this often to look for a cancel.
constexpr int kPollMs = 50;
// Where an owner announces a larger total, at most this much is reserved
// ahead: the announcement is only a lower bound, and not to be trusted.
constexpr std::uint32_t kMostReserved = std::uint32_t(256) << 20;

XSelectionRead Ended(Outcome outcome, QString why = {})
{
    XSelectionRead r;
    r.outcome = outcome;
    r.why = std::move(why);
    return r;
}

class Connection {
public:
    explicit Connection(const QByteArray& display)
        : c_(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen_))
    {
    }
    ~Connection() { xcb_disconnect(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Ok() const { return c_ && xcb_connection_has_error(c_) == 0; }
    xcb_connection_t* get() const { return c_; }
    const xcb_screen_t* Screen() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i)
            if (i == screen_)
                return it.data;
        return nullptr;
    }

private:
    int screen_ = 0;
    xcb_connection_t* c_;
};

struct Atoms {
    xcb_atom_t selection = XCB_NONE, targets = XCB_NONE, incr = XCB_NONE, property = XCB_NONE;
};

bool Intern(xcb_connection_t* c, const QByteArray& selection, Atoms& atoms)
{
    const QByteArray names[] = {selection, "TARGETS", "INCR", "VELUMBRA_PASTE"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_intern_atom(c, 0, std::uint16_t(names[i].size()), names[i].constData());
    xcb_atom_t* out[] = {&atoms.selection, &atoms.targets, &atoms.incr, &atoms.property};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
        ok = ok && r;
        if (r)
            *out[i] = r->atom;
    }
    return ok;
}

// One conversion of the selection to `target` into the window's property,
// with the owner's INCR pieces put together.
class Transfer {
public:
    Transfer(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms, const XSelectionAsk& ask)
        : c_(c), window_(window), atoms_(atoms), ask_(ask)
    {
    }

    // Read when `bytes` holds what the owner gave; else why not.
    XSelectionRead Fetch(xcb_atom_t target, QByteArray& bytes)
    {
        xcb_convert_selection(c_, window_, atoms_.selection, target, atoms_.property, XCB_CURRENT_TIME);
        xcb_flush(c_);
        Reply<xcb_generic_event_t> event = WaitFor([&](const xcb_generic_event_t& e) {
            if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return n.requestor == window_ && n.selection == atoms_.selection && n.target == target;
        });
        if (!event)
            return waitEnded_;
        if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE)
            return Ended(Outcome::Failed,
                         QCoreApplication::translate(
                             "XSelectionRead", "the program that holds the clipboard refused to hand it over"));
        xcb_atom_t type = XCB_NONE;
        if (!ReadProperty(bytes, type))
            return Lost();
        if (type == atoms_.incr)
            return Pieces(bytes);
        return Ended(Outcome::Read);
    }

private:
    // The owner sends the value in pieces, each once the last is deleted
    // (which reading it does); an empty piece ends it.
    XSelectionRead Pieces(QByteArray& bytes)
    {
        std::uint32_t announced = 0;
        if (bytes.size() >= 4)
            std::memcpy(&announced, bytes.constData(), 4);
        bytes.clear();
        bytes.reserve(qsizetype(std::min(announced, kMostReserved)));
        for (;;) {
            Reply<xcb_generic_event_t> event = WaitFor([&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return n.window == window_ && n.atom == atoms_.property && n.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event)
                return waitEnded_;
            const qsizetype before = bytes.size();
            xcb_atom_t type = XCB_NONE;
            if (!ReadProperty(bytes, type))
                return Lost();
            if (bytes.size() == before)
                return Ended(Outcome::Read);
        }
    }

    // The property's whole value appended to `bytes`, then the property
    // deleted; false when the server gave no answer.
    bool ReadProperty(QByteArray& bytes, xcb_atom_t& type)
    {
        std::uint32_t offset = 0;
        for (;;) {
            const xcb_get_property_cookie_t cookie =
                xcb_get_property(c_, 0, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, offset, kPieceUnits);
            Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c_, cookie, nullptr));
            if (!r)
                return false;
            type = r->type;
            const int length = xcb_get_property_value_length(r.get());
            bytes.append(static_cast<const char*>(xcb_get_property_value(r.get())), length);
            if (r->bytes_after == 0 || length <= 0)
                break;
            offset += std::uint32_t(length) / 4;
        }
        xcb_delete_property(c_, window_, atoms_.property);
        xcb_flush(c_);
        return true;
    }

    XSelectionRead Lost() const
    {
        return Ended(Outcome::Failed,
                     QCoreApplication::translate("XSelectionRead", "the connection to the display was lost"));
    }

    // The first event `wanted` takes, others dropped; null when the owner
    // kept the clipboard's answer longer than it may, the connection broke
    // or the read was cancelled (waitEnded_ says which).
    template <class Wanted>
    Reply<xcb_generic_event_t> WaitFor(const Wanted& wanted)
    {
        const Clock::time_point deadline = Clock::now() + ask_.patience;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                Reply<xcb_generic_event_t> event(e);
                if (wanted(*event))
                    return event;
            }
            if (xcb_connection_has_error(c_) != 0) {
                waitEnded_ = Lost();
                return {};
            }
            if (ask_.cancel && ask_.cancel->load()) {
                waitEnded_ = Ended(Outcome::Cancelled);
                return {};
            }
            const Clock::time_point now = Clock::now();
            if (now >= deadline) {
                waitEnded_ =
                    Ended(Outcome::Failed,
                          QCoreApplication::translate(
                              "XSelectionRead",
                              "the program that holds the clipboard did not hand it over within %1 seconds")
                              .arg(std::max<long long>(1, ask_.patience.count() / 1000)));
                return {};
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&fd, 1, int(std::clamp<long long>(left, 1, kPollMs)));
        }
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
    const Atoms& atoms_;
    const XSelectionAsk& ask_;
    XSelectionRead waitEnded_;
};

// The names of the atoms listed in a TARGETS answer, asked for all at once.
QStringList TargetNames(xcb_connection_t* c, const QByteArray& list, std::vector<xcb_atom_t>& atoms)
{
    atoms.resize(std::size_t(list.size()) / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), list.constData(), atoms.size() * sizeof(xcb_atom_t));
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (xcb_atom_t a : atoms)
        cookies.push_back(xcb_get_atom_name(c, a));
    QStringList names;
    for (xcb_get_atom_name_cookie_t cookie : cookies) {
        Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, cookie, nullptr));
        names.append(
            r ? QString::fromLatin1(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()))
              : QString());
    }
    return names;
}

} // namespace

XSelectionRead ReadXSelection(const XSelectionAsk& ask)
{
    Connection connection(ask.display);
    const xcb_screen_t* screen = connection.Ok() ? connection.Screen() : nullptr;
    Atoms atoms;
    if (!screen || !Intern(connection.get(), ask.selection, atoms))
        return Ended(Outcome::NoDisplay);
    xcb_connection_t* c = connection.get();
    const QString none = QCoreApplication::translate("ClipboardCommands", "the clipboard holds no picture");
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.selection), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return Ended(Outcome::NoPicture, none);

    // A window of its own to receive the selection on, told of changes to
    // its properties: the pieces of a large selection come that way.
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);

    Transfer transfer(c, window, atoms, ask);
    try {
        QByteArray list;
        if (XSelectionRead r = transfer.Fetch(atoms.targets, list); r.outcome != Outcome::Read)
            return r;
        std::vector<xcb_atom_t> offered;
        const QStringList names = TargetNames(c, list, offered);
        const QString format = ask.choose ? ask.choose(names) : QString();
        const qsizetype at = names.indexOf(format);
        if (format.isEmpty() || at < 0)
            return Ended(Outcome::NoPicture, none);
        QByteArray bytes;
        XSelectionRead read = transfer.Fetch(offered[std::size_t(at)], bytes);
        read.bytes = std::move(bytes);
        read.mimeType = format;
        return read;
    } catch (const std::bad_alloc&) {
        return Ended(Outcome::Failed, QCoreApplication::translate("ClipboardCommands",
                                                                  "there is not enough memory for the picture"));
    }
}
