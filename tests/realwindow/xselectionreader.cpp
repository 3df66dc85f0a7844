// SPDX-License-Identifier: MIT
// The X clipboard reader against an owner in this process (a thread with a
// connection of its own) that serves the selection whole, in INCR pieces,
// or not at all. Needs an X server: test_xselection.sh starts one.

#include "editor/clipboard/xselectionread.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace {

using Outcome = XSelectionRead::Outcome;

// The same seed gives the same bytes on every run, so a failing transfer can be repeated. The
// array starts uninitialised because the loop writes every byte of it.
QByteArray Noise(int bytes, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray out(bytes, Qt::Uninitialized);
    for (char& c : out)
        c = char(random() & 0xFF);
    return out;
}

// Interns the name on the given connection and waits for the reply. The 0 for only-if-exists makes
// the server create an atom it does not know yet, so XCB_NONE comes back only when the request
// itself failed. xcb replies are malloc'ed, hence std::free as the deleter.
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : XCB_NONE;
}

// How the owner answers a request for image/png.
enum class Serve {
    Whole,     // the value in one property
    Pieces,    // INCR, `piece` bytes at a time, each once the last is deleted
    StallIncr, // INCR announced, then nothing more
    Trickle,   // INCR, a byte a second, never ending
    Refuse,    // no property: the conversion refused
    Silent,    // no answer at all
    TextOnly,  // TARGETS lists no picture
};

// Holds CLIPBOARD from construction to destruction and answers requests on its own thread, so a
// test can block in ReadXSelection meanwhile. The constructor uses the connection until it starts
// the thread; from then on only Run and what it calls touch the connection and the transfer state,
// until the destructor has joined. stop_ is the one field both threads use at once, and so is
// atomic.
class Owner {
public:
    // On a failed connection or a selection not obtained, owned_ stays false and no thread starts,
    // so tests must assert Owned() before they read.
    Owner(QByteArray value, Serve serve, int piece = 65536)
        : value_(std::move(value)), serve_(serve), piece_(piece)
    {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        clipboard_ = Atom(c_, "CLIPBOARD");
        targets_ = Atom(c_, "TARGETS");
        incr_ = Atom(c_, "INCR");
        png_ = Atom(c_, "image/png");
        text_ = Atom(c_, "text/plain");
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        // Setting the owner brings no reply, so the server is asked who owns the selection now.
        // The round trip also means the server has handled the change before the constructor
        // returns, so a reader started afterwards meets this owner.
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr), &std::free);
        owned_ = owner && owner->owner == window_;
        if (owned_)
            thread_ = std::thread([this] { Run(); });
    }
    ~Owner()
    {
        // The thread must be joined before the disconnect, since Run still uses the connection
        // until it sees stop_. xcb_disconnect is needed for a connection in error too.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        xcb_disconnect(c_);
    }
    bool Owned() const { return owned_; }

private:
    void Run()
    {
        while (!stop_) {
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            // The 20 ms limit lets the loop notice stop_ and a due Trickle byte even when no event
            // arrives.
            poll(&fd, 1, 20);
            // One read of the socket can queue several events inside xcb, and poll would not
            // report those again, so the queue is emptied before the next wait.
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                Handle(*e);
                std::free(e);
            }
            // Sends the first byte of value_ again each time, so Trickle needs a value that is not
            // empty. Clearing due_ holds back the next byte until the requestor deletes this one.
            if (due_ && std::chrono::steady_clock::now() >= next_) {
                due_ = false;
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor_, property_, png_, 8, 1,
                                    value_.constData());
            }
            // The handlers only queue their requests; without this flush the answers could stay in
            // xcb's buffer while the requestor waits.
            xcb_flush(c_);
        }
    }

    void Handle(const xcb_generic_event_t& e)
    {
        // The top bit marks events that came through SendEvent; masking it off leaves the plain
        // event type.
        const int type = e.response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST)
            Request(reinterpret_cast<const xcb_selection_request_event_t&>(e));
        else if (type == XCB_PROPERTY_NOTIFY)
            Deleted(reinterpret_cast<const xcb_property_notify_event_t&>(e));
    }

    // Tells the requestor that its conversion is done. The property must be written before this is
    // sent, because the requestor reads it on receiving the event. XCB_NONE as the property means
    // the conversion was refused.
    void Notify(const xcb_selection_request_event_t& r, xcb_atom_t property)
    {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    }

    void Request(const xcb_selection_request_event_t& r)
    {
        // TARGETS is answered in every mode, so Refuse, Silent and StallIncr fail only at the
        // picture itself, after the reader has seen image/png on offer.
        if (r.target == targets_) {
            const xcb_atom_t list[] = {targets_, serve_ == Serve::TextOnly ? text_ : png_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32, 2, list);
            Notify(r, r.property);
            return;
        }
        switch (serve_) {
        case Serve::Whole:
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, png_, 8,
                                std::uint32_t(value_.size()), value_.constData());
            Notify(r, r.property);
            break;
        case Serve::Pieces:
        case Serve::Trickle:
        case Serve::StallIncr: {
            // Deletions are reported only to clients that asked for property events on that
            // window. Asking comes before the property is written and announced, so the first
            // deletion, which starts the pieces, cannot be missed.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &events);
            // An INCR property carries the size of the value to come, not any of its bytes.
            const std::uint32_t size = std::uint32_t(value_.size());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, incr_, 32, 1, &size);
            // Remembers the one transfer in progress and starts it from the beginning; a second
            // INCR request would replace the first.
            requestor_ = r.requestor;
            property_ = r.property;
            sent_ = 0;
            ended_ = false;
            Notify(r, r.property);
            break;
        }
        case Serve::Refuse: Notify(r, XCB_NONE); break;
        case Serve::Silent:
        case Serve::TextOnly: break;
        }
    }

    // The requestor took the last piece (or the INCR announcement): the next.
    void Deleted(const xcb_property_notify_event_t& n)
    {
        // The owner's own writes raise property events too, with the state for a new value, and
        // must not trigger a piece. StallIncr stops here, as does the deletion of the final empty
        // piece, through ended_.
        if ((serve_ != Serve::Pieces && serve_ != Serve::Trickle) || ended_ || n.window != requestor_ ||
            n.atom != property_ || n.state != XCB_PROPERTY_DELETE)
            return;
        if (serve_ == Serve::Trickle) {
            // Run sends the byte later; sleeping here would keep the thread from noticing stop_.
            due_ = true;
            next_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            return;
        }
        // A piece of length 0 ends an INCR transfer, so one always follows the data. With 300001
        // bytes in pieces of 65537, four full pieces leave 37853, then comes 0. With 3 * 65536 in
        // pieces of 65536, three full pieces are followed by 0. An empty value sends 0 at once.
        const int length = std::min<int>(piece_, int(value_.size()) - sent_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor_, property_, png_, 8, std::uint32_t(length),
                            value_.constData() + sent_);
        sent_ += length;
        ended_ = length == 0;
    }

    QByteArray value_;
    Serve serve_;
    // Used by Pieces alone, and must be above 0 there: a length of 0 would end the transfer before
    // any data.
    int piece_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0, png_ = 0, text_ = 0;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    xcb_window_t requestor_ = 0;
    xcb_atom_t property_ = 0;
    int sent_ = 0;
    bool ended_ = false;
    bool due_ = false; // Trickle: a byte is to be sent at next_
    std::chrono::steady_clock::time_point next_;
};

// The chooser accepts image/png only and returns a null string for any other offer, which the
// tests expect to end as NoPicture.
XSelectionAsk Ask(std::chrono::milliseconds patience = std::chrono::milliseconds(5000))
{
    XSelectionAsk ask;
    ask.choose = [](const QStringList& offered) {
        return offered.contains(QStringLiteral("image/png")) ? QStringLiteral("image/png") : QString();
    };
    ask.patience = patience;
    return ask;
}

struct Transfer {
    const char* name;
    Serve serve;
    int bytes;
    int piece;
};

// googletest finds this by argument lookup and prints the row's name instead of the raw bytes of
// the struct.
void PrintTo(const Transfer& t, std::ostream* os)
{
    *os << t.name;
}

class XSelectionTransfer : public testing::TestWithParam<Transfer> {};

TEST_P(XSelectionTransfer, TheBytesComeWhole)
{
    const Transfer& t = GetParam();
    const QByteArray value = Noise(t.bytes, unsigned(t.bytes + t.piece));
    const Owner owner(value, t.serve, t.piece);
    ASSERT_TRUE(owner.Owned());
    const XSelectionRead read = ReadXSelection(Ask());
    ASSERT_EQ(read.outcome, Outcome::Read) << read.why.toStdString();
    EXPECT_EQ(read.mimeType, QStringLiteral("image/png"));
    // Sizes are compared separately so that a short or long read shows both numbers; the contents
    // go through EXPECT_TRUE so that a mismatch does not print megabytes of noise.
    EXPECT_EQ(read.bytes.size(), value.size());
    EXPECT_TRUE(read.bytes == value);
}

// Pieces of one byte and of many, a value that ends on a piece's end (the
// empty piece alone ends it) and one large enough to be read from the
// property in several requests per piece.
INSTANTIATE_TEST_SUITE_P(Serves, XSelectionTransfer,
                         testing::Values(Transfer{"Whole", Serve::Whole, 100000, 0},
                                         Transfer{"WholeEmpty", Serve::Whole, 0, 0},
                                         Transfer{"OneBytePieces", Serve::Pieces, 3000, 1},
                                         Transfer{"OddPieces", Serve::Pieces, 300001, 65537},
                                         Transfer{"EndsOnAPiece", Serve::Pieces, 3 * 65536, 65536},
                                         Transfer{"PiecesOfSixMiB", Serve::Pieces, 13 << 20, 6 << 20},
                                         Transfer{"NothingInPieces", Serve::Pieces, 0, 4096}),
                         [](const testing::TestParamInfo<Transfer>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(XSelectionRead, AnOwnerThatStopsSendingIsGivenUpWithItsReason)
{
    // The two owners stall at different points: one after announcing INCR, the other without ever
    // answering the conversion.
    for (Serve serve : {Serve::StallIncr, Serve::Silent}) {
        const Owner owner(Noise(200000, 3u), serve);
        ASSERT_TRUE(owner.Owned());
        // The short patience keeps the test quick. The reason expected below names 1 second for
        // these 300 ms, not 0.
        const XSelectionRead read = ReadXSelection(Ask(std::chrono::milliseconds(300)));
        EXPECT_EQ(read.outcome, Outcome::Failed);
        EXPECT_TRUE(read.bytes.isEmpty());
        EXPECT_TRUE(read.why.contains(QStringLiteral("did not hand it over within 1 seconds")))
            << read.why.toStdString();
    }
}

TEST(XSelectionRead, ARefusedConversionSaysSo)
{
    const Owner owner(Noise(10, 4u), Serve::Refuse);
    ASSERT_TRUE(owner.Owned());
    const XSelectionRead read = ReadXSelection(Ask());
    EXPECT_EQ(read.outcome, Outcome::Failed);
    EXPECT_TRUE(read.why.contains(QStringLiteral("refused"))) << read.why.toStdString();
}

TEST(XSelectionRead, NoPictureOfferedIsLeftToTheCaller)
{
    const Owner owner(Noise(10, 5u), Serve::TextOnly);
    ASSERT_TRUE(owner.Owned());
    EXPECT_EQ(ReadXSelection(Ask()).outcome, Outcome::NoPicture);
}

TEST(XSelectionRead, NoOwnerIsNoPicture)
{
    {
        const Owner owner(Noise(10, 6u), Serve::Whole);
        ASSERT_TRUE(owner.Owned());
    } // its window goes with its connection, and the selection with it
    EXPECT_EQ(ReadXSelection(Ask()).outcome, Outcome::NoPicture);
}

TEST(XSelectionRead, ACancelEndsAWait)
{
    const Owner owner(Noise(200000, 7u), Serve::StallIncr);
    ASSERT_TRUE(owner.Owned());
    std::atomic<bool> cancel{false};
    // The patience is far longer than the 200 ms before the cancel, so the wait cannot end as a
    // timeout first. The flag lives in this function, and the thread that sets it is joined before
    // the function returns.
    XSelectionAsk ask = Ask(std::chrono::milliseconds(60000));
    ask.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const XSelectionRead read = ReadXSelection(ask);
    canceller.join();
    EXPECT_EQ(read.outcome, Outcome::Cancelled);
}

TEST(XSelectionRead, NoServerIsNoDisplay)
{
    XSelectionAsk ask = Ask();
    // Holds as long as no X server runs as display 4093.
    ask.display = ":4093";
    EXPECT_EQ(ReadXSelection(ask).outcome, Outcome::NoDisplay);
}

// Not tests: the owners test_paste_stalled.sh pastes from, until the script
// ends them. One announces its picture in pieces and sends none; the other
// sends a byte a second, never stalling and never ending.
TEST(XSelectionOwner, DISABLED_StallsUntilEnded)
{
    const Owner owner(Noise(4 << 20, 8u), Serve::StallIncr);
    ASSERT_TRUE(owner.Owned());
    // The owner's thread does the serving while this one sleeps; the limit ends the process's part
    // even if the script never does.
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

TEST(XSelectionOwner, DISABLED_TricklesUntilEnded)
{
    // Announces 4194304 bytes, of which about one a second arrives, so the two minutes end long
    // before the value could.
    const Owner owner(Noise(4 << 20, 9u), Serve::Trickle);
    ASSERT_TRUE(owner.Owned());
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

} // namespace
