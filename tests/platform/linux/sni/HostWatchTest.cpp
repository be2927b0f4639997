// Following whether a host would show the item, from the messages a bus
// brings: the watcher's name changing owner, its answer to our question,
// its signals and its PropertiesChanged.  Made with libdbus itself and
// handed straight to the watch, with no bus; what the watch sends is kept
// and answered by hand, as a watcher or the bus would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/sni/HostWatch.h"
#include "tests/platform/linux/sni/BusMessages.h"

namespace wendrel::plat::sni::test {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherOwner = ":1.40";

class HostWatchTest : public BusMessageTest {
protected:
    void SetUp() override {
        BusMessageTest::SetUp();
        sent_.clear();
        changes_.clear();
        watch_ = std::make_unique<HostWatch>(
            *d_,
            [this](DBusMessage* m) {
                dbus_message_set_serial(m, ++serial_);
                sent_.emplace_back(m);
                return serial_;
            },
            [this] { changes_.push_back(watch_->Presence()); });
    }

    // The last question sent: a Get of the host property from the watcher's name.
    DBusMessage* Question() {
        EXPECT_FALSE(sent_.empty());
        if (sent_.empty()) return nullptr;
        DBusMessage* q = sent_.back().get();
        EXPECT_STREQ(dbus_message_get_destination(q), kWatcher);
        EXPECT_STREQ(dbus_message_get_path(q), "/StatusNotifierWatcher");
        EXPECT_TRUE(dbus_message_is_method_call(q, DBUS_INTERFACE_PROPERTIES, "Get"));
        EXPECT_FALSE(dbus_message_get_auto_start(q));  // no watcher is started for us
        const char *interface = nullptr, *property = nullptr;
        EXPECT_TRUE(dbus_message_get_args(q, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                          DBUS_TYPE_INVALID));
        EXPECT_STREQ(interface, kWatcher);
        EXPECT_STREQ(property, "IsStatusNotifierHostRegistered");
        return q;
    }
    // The watcher's answer to a question: the property's value.
    void Answer(DBusMessage* question, bool registered, const char* from = kWatcherOwner) {
        Message reply(dbus_message_new_method_return(question));
        dbus_message_set_sender(reply.get(), from);
        DBusMessageIter it, v;
        dbus_message_iter_init_append(reply.get(), &it);
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "b", &v);
        const dbus_bool_t b = registered;
        dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
        dbus_message_iter_close_container(&it, &v);
        EXPECT_FALSE(watch_->OnMessage(reply.get())) << "no watcher came";
    }
    void Refuse(DBusMessage* question, const char* error, const char* from) {
        Message reply(dbus_message_new_error(question, error, "no"));
        dbus_message_set_sender(reply.get(), from);
        EXPECT_FALSE(watch_->OnMessage(reply.get())) << "no watcher came";
    }
    bool OwnerChanged(const char* name, const char* oldOwner, const char* newOwner,
                      const char* from = DBUS_SERVICE_DBUS) {
        Message m(dbus_message_new_signal(DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameOwnerChanged"));
        dbus_message_set_sender(m.get(), from);
        dbus_message_append_args(m.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner, DBUS_TYPE_STRING,
                                 &newOwner, DBUS_TYPE_INVALID);
        return watch_->OnMessage(m.get());
    }
    void WatcherSignal(const char* member, const char* from = kWatcherOwner) {
        Message m(dbus_message_new_signal("/StatusNotifierWatcher", kWatcher, member));
        dbus_message_set_sender(m.get(), from);
        EXPECT_FALSE(watch_->OnMessage(m.get())) << "no watcher came";
    }
    // PropertiesChanged of the watcher's interface: `changed` values of
    // the host property (none, or one), `invalidated` names.
    void PropertiesChanged(std::vector<bool> changed, std::vector<std::string> invalidated,
                           const char* interface = kWatcher) {
        Message m(dbus_message_new_signal("/StatusNotifierWatcher", DBUS_INTERFACE_PROPERTIES, "PropertiesChanged"));
        dbus_message_set_sender(m.get(), kWatcherOwner);
        DBusMessageIter it, dict, entry, v;
        dbus_message_iter_init_append(m.get(), &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        {  // another property first: it is passed over
            const char* key = "ProtocolVersion";
            const dbus_int32_t version = 0;
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "i", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &version);
            dbus_message_iter_close_container(&entry, &v);
            dbus_message_iter_close_container(&dict, &entry);
        }
        for (bool value : changed) {
            const char* key = "IsStatusNotifierHostRegistered";
            const dbus_bool_t b = value;
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
            dbus_message_iter_close_container(&entry, &v);
            dbus_message_iter_close_container(&dict, &entry);
        }
        dbus_message_iter_close_container(&it, &dict);
        StringArray(invalidated)(it);
        watch_->OnMessage(m.get());
    }

    std::unique_ptr<HostWatch> watch_;
    std::vector<Message> sent_;
    dbus_uint32_t serial_ = 100;
    std::vector<HostPresence> changes_;
};

using P = HostPresence;

TEST_F(HostWatchTest, TheFirstAnswerSaysWhetherAWatcherRunsAndHasAHost) {
    const struct {
        const char* what;
        bool refused;
        const char* error;  // the refusal's
        const char* from;
        bool registered;  // the answer's
        HostPresence presence;
    } cases[] = {
        {"a watcher with a host", false, "", kWatcherOwner, true, P::Host},
        {"a watcher whose host has not come", false, "", kWatcherOwner, false, P::NoHost},
        {"no watcher: the bus says nobody has the name", true, DBUS_ERROR_SERVICE_UNKNOWN, DBUS_SERVICE_DBUS, false,
         P::NoWatcher},
        {"the watcher left without answering", true, DBUS_ERROR_NO_REPLY, DBUS_SERVICE_DBUS, false, P::NoWatcher},
        // One that runs but will not say: an item is what such a desktop shows.
        {"a watcher without the property", true, DBUS_ERROR_UNKNOWN_PROPERTY, kWatcherOwner, false, P::Host},
    };
    for (const auto& c : cases) {
        SetUp();  // a watch of its own for each
        watch_->Start();
        EXPECT_EQ(watch_->Presence(), P::Asking) << c.what;
        DBusMessage* q = Question();
        if (c.refused)
            Refuse(q, c.error, c.from);
        else
            Answer(q, c.registered, c.from);
        EXPECT_EQ(watch_->Presence(), c.presence) << c.what;
        EXPECT_EQ(changes_, std::vector<HostPresence>{c.presence}) << c.what;
    }
}

TEST_F(HostWatchTest, OnlyTheNewestQuestionsAnswerCounts) {
    watch_->Start();
    DBusMessage* first = Question();
    ASSERT_TRUE(OwnerChanged(kWatcher, "", kWatcherOwner));  // a watcher came: asked again
    ASSERT_EQ(sent_.size(), 2u);
    DBusMessage* second = Question();
    Refuse(first, DBUS_ERROR_SERVICE_UNKNOWN, DBUS_SERVICE_DBUS);  // from before it came
    EXPECT_EQ(watch_->Presence(), P::Asking);
    Answer(second, true);
    EXPECT_EQ(watch_->Presence(), P::Host);
    Answer(second, false);  // answered already: a second answer is no answer
    EXPECT_EQ(watch_->Presence(), P::Host);
}

TEST_F(HostWatchTest, TheWatchersNameChangingOwner) {
    watch_->Start();
    Refuse(Question(), DBUS_ERROR_SERVICE_UNKNOWN, DBUS_SERVICE_DBUS);
    ASSERT_EQ(watch_->Presence(), P::NoWatcher);

    // Another name's owner, or a NameOwnerChanged that is not the bus's: nothing.
    EXPECT_FALSE(OwnerChanged("org.example.Other", "", ":1.7"));
    EXPECT_FALSE(OwnerChanged(kWatcher, "", ":1.66", ":1.66"));
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_EQ(watch_->Presence(), P::NoWatcher);

    // A watcher comes (GNOME's extension turned on): not known until it answers.
    EXPECT_TRUE(OwnerChanged(kWatcher, "", kWatcherOwner));
    EXPECT_EQ(watch_->Presence(), P::Asking);
    Answer(Question(), true);
    EXPECT_EQ(watch_->Presence(), P::Host);

    // Another takes its place at once: what was known holds until it answers.
    EXPECT_TRUE(OwnerChanged(kWatcher, kWatcherOwner, ":1.41"));
    EXPECT_EQ(watch_->Presence(), P::Host);
    Answer(Question(), false, ":1.41");
    EXPECT_EQ(watch_->Presence(), P::NoHost);

    // It goes: no watcher, and an answer still out counts for nothing.
    WatcherSignal("StatusNotifierHostUnregistered", ":1.41");
    DBusMessage* late = Question();
    EXPECT_FALSE(OwnerChanged(kWatcher, ":1.41", ""));
    EXPECT_EQ(watch_->Presence(), P::NoWatcher);
    Answer(late, true, ":1.41");
    EXPECT_EQ(watch_->Presence(), P::NoWatcher);
    EXPECT_EQ(changes_, (std::vector<HostPresence>{P::NoWatcher, P::Asking, P::Host, P::NoHost, P::NoWatcher}));
}

TEST_F(HostWatchTest, AHostThatRegistersOrGoesLater) {
    watch_->Start();
    Answer(Question(), false);
    ASSERT_EQ(watch_->Presence(), P::NoHost);

    // The watcher's signal, from another peer or before the watcher is known: not heard.
    WatcherSignal("StatusNotifierHostRegistered", ":1.99");
    EXPECT_EQ(watch_->Presence(), P::NoHost);

    WatcherSignal("StatusNotifierHostRegistered");
    EXPECT_EQ(watch_->Presence(), P::Host);
    // One host going may leave others: the watcher is asked.
    const std::size_t asked = sent_.size();
    WatcherSignal("StatusNotifierHostUnregistered");
    ASSERT_EQ(sent_.size(), asked + 1);
    EXPECT_EQ(watch_->Presence(), P::Host);
    Answer(Question(), false);
    EXPECT_EQ(watch_->Presence(), P::NoHost);

    // The property's own news, as a GDBus watcher sends it.
    PropertiesChanged({true}, {});
    EXPECT_EQ(watch_->Presence(), P::Host);
    PropertiesChanged({false}, {}, "org.example.Other");  // another interface's
    EXPECT_EQ(watch_->Presence(), P::Host);
    PropertiesChanged({false}, {});
    EXPECT_EQ(watch_->Presence(), P::NoHost);
    PropertiesChanged({}, {"RegisteredStatusNotifierItems"});  // other news: nothing asked
    EXPECT_EQ(sent_.size(), asked + 1);
    PropertiesChanged({}, {"IsStatusNotifierHostRegistered"});  // changed, value not given: asked
    ASSERT_EQ(sent_.size(), asked + 2);
    Answer(Question(), true);
    EXPECT_EQ(watch_->Presence(), P::Host);
}

TEST_F(HostWatchTest, TheBusEndingLeavesNoHost) {
    watch_->Start();
    DBusMessage* q = Question();
    watch_->Lost();
    EXPECT_EQ(watch_->Presence(), P::NoBus);
    Answer(q, true);
    EXPECT_EQ(watch_->Presence(), P::NoBus);
    EXPECT_EQ(changes_, std::vector<HostPresence>{P::NoBus});
}

}  // namespace
}  // namespace wendrel::plat::sni::test
