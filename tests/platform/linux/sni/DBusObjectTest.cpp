// An object answered from its tables: every call gets the right reply or
// error, a malformed one reaches no handler, and nothing invalid goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/sni/DBusObject.h"
#include "tests/platform/linux/sni/BusMessages.h"

namespace wendrel::plat::sni::test {
namespace {

// Exercises a DBusObject by handing it messages built in memory and inspecting what its Answer
// returns. The tables of methods and properties bind D-Bus names and signatures to members of a
// small counting struct, whose fields then show which calls got as far as a handler. Replies are
// read back with libdbus iterators, so the tests check the wire types as well as the values.
constexpr const char* kInterface = "org.example.Counter";
constexpr const char* kXml = "<node><interface name=\"org.example.Counter\"/></node>";

// Poke counts before it reads its argument, so pokes rises whenever the handler is entered at all,
// whatever the argument turns out to be.
struct Counter {
    int pokes = 0;
    std::int32_t last = 0;
    void Poke(DBusCall& call) {
        ++pokes;
        last = call.Args().Int32();
    }
    void Refuse(DBusCall& call) { call.Fail(DBUS_ERROR_ACCESS_DENIED, "not today"); }
    // The byte 0xFF can't occur in valid UTF-8, so this hands the writer a string that libdbus
    // doesn't allow in a message.
    void Echo(DBusCall& call) { call.Return().String(call.Args().String() + "\xFF"); }
    void Name(DBusWriter& out) const { out.String("counter"); }
    void Pokes(DBusWriter& out) const { out.Int32(pokes); }
};

// The second column is the argument signature a call has to match: "i" lets Int32s({7}) through to
// Poke, but neither the string "7" nor two integers.
const DBusObject::Method kMethods[] = {
    {"Poke", "i", DBusMethod<&Counter::Poke>},
    {"Refuse", "", DBusMethod<&Counter::Refuse>},
    {"Echo", "s", DBusMethod<&Counter::Echo>},
};
// The order of the rows shows from outside: the GetAll test expects Name before Pokes.
const DBusObject::Property kProperties[] = {
    {"Name", "s", DBusGetter<&Counter::Name>},
    {"Pokes", "i", DBusGetter<&Counter::Pokes>},
};

class DBusObjectTest : public BusMessageTest {
protected:
    // Each call gets a new object, but all of them point at the same counter_, so its counts add
    // up over the calls of one test. The temporary call message lives until the full expression
    // ends, long enough to be answered.
    Message Answer(const char* interface, const char* member, const Args& args) {
        DBusObject object(*d_, kInterface, kXml, kMethods, kProperties, &counter_);
        return Message(object.Answer(MethodCall("/Counter", interface, member, args).get()));
    }
    Counter counter_;
};

TEST_F(DBusObjectTest, EveryCallGetsItsReplyOrTheErrorThatSaysWhatIsWrong) {
    const char* props = DBUS_INTERFACE_PROPERTIES;
    // An empty error means a method return is expected, and only then is the signature compared.
    const struct Case {
        const char* what;
        const char* interface;
        const char* member;
        Args args;
        std::string error;      // "" for a return
        std::string signature;  // of the return
    } cases[] = {
        {"our method with its arguments", kInterface, "Poke", Int32s({7}), "", ""},
        {"our method with other arguments", kInterface, "Poke", Strings({"7"}), DBUS_ERROR_INVALID_ARGS, ""},
        {"our method with none", kInterface, "Poke", NoArgs(), DBUS_ERROR_INVALID_ARGS, ""},
        {"our method with one too many", kInterface, "Poke", Int32s({1, 2}), DBUS_ERROR_INVALID_ARGS, ""},
        {"a method we lack", kInterface, "Explode", NoArgs(), DBUS_ERROR_UNKNOWN_METHOD, ""},
        {"an interface we lack", "org.example.Other", "Poke", Int32s({1}), DBUS_ERROR_UNKNOWN_METHOD, ""},
        {"a handler's refusal", kInterface, "Refuse", NoArgs(), DBUS_ERROR_ACCESS_DENIED, ""},
        {"Get", props, "Get", Strings({kInterface, "Name"}), "", "v"},
        {"Get naming no interface", props, "Get", Strings({"", "Pokes"}), "", "v"},
        {"Get of a property we lack", props, "Get", Strings({kInterface, "Nonsense"}), DBUS_ERROR_UNKNOWN_PROPERTY, ""},
        {"Get from another interface", props, "Get", Strings({"org.example.Other", "Name"}),
         DBUS_ERROR_UNKNOWN_INTERFACE, ""},
        {"Get with one argument", props, "Get", Strings({kInterface}), DBUS_ERROR_INVALID_ARGS, ""},
        {"GetAll", props, "GetAll", Strings({kInterface}), "", "a{sv}"},
        {"GetAll with no argument", props, "GetAll", NoArgs(), DBUS_ERROR_INVALID_ARGS, ""},
        {"Set", props, "Set", Strings({kInterface, "Name", "x"}), DBUS_ERROR_PROPERTY_READ_ONLY, ""},
        {"a Properties method there is not", props, "Frob", NoArgs(), DBUS_ERROR_UNKNOWN_METHOD, ""},
        {"Introspect", DBUS_INTERFACE_INTROSPECTABLE, "Introspect", NoArgs(), "", "s"},
        {"Introspect with arguments", DBUS_INTERFACE_INTROSPECTABLE, "Introspect", Int32s({1}), DBUS_ERROR_INVALID_ARGS,
         ""},
    };
    for (const Case& c : cases) {
        const Message reply = Answer(c.interface, c.member, c.args);
        // A fatal check, since the lines below read from the reply.
        ASSERT_NE(reply, nullptr) << c.what;
        EXPECT_EQ(ErrorName(reply.get()), c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(Signature(reply.get()), c.signature) << c.what;
        }
    }
    // Only the well-formed call reached its handler.
    EXPECT_EQ(counter_.pokes, 1);
    // The 7 comes from the first row; the rejected calls carrying 1, or 1 and 2, left no trace.
    EXPECT_EQ(counter_.last, 7);
}

TEST_F(DBusObjectTest, PropertiesComeFromTheTableEachInAVariant) {
    counter_.pokes = 3;
    const Message one = Answer(DBUS_INTERFACE_PROPERTIES, "Get", Strings({kInterface, "Pokes"}));
    DBusMessageIter it, v;
    ASSERT_TRUE(dbus_message_iter_init(one.get(), &it));
    // Get wraps its value in a variant, so the integer sits one level down and has to be entered
    // before it is read.
    dbus_message_iter_recurse(&it, &v);
    dbus_int32_t pokes = 0;
    dbus_message_iter_get_basic(&v, &pokes);
    EXPECT_EQ(pokes, 3);

    auto names = [&](const char* interface) {
        const Message all = Answer(DBUS_INTERFACE_PROPERTIES, "GetAll", Strings({interface}));
        std::vector<std::string> out;
        DBusMessageIter top, dict;
        dbus_message_iter_init(all.get(), &top);
        dbus_message_iter_recurse(&top, &dict);
        // At the end of the array the type is DBUS_TYPE_INVALID, so an empty dictionary ends the
        // loop at once.
        for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
            DBusMessageIter entry;
            dbus_message_iter_recurse(&dict, &entry);
            const char* name = nullptr;
            dbus_message_iter_get_basic(&entry, &name);
            // The name points into the message, which is released when the lambda returns, so it
            // is copied here.
            out.emplace_back(name);
        }
        return out;
    };
    EXPECT_EQ(names(kInterface), (std::vector<std::string>{"Name", "Pokes"}));
    EXPECT_EQ(names(""), (std::vector<std::string>{"Name", "Pokes"}));
    EXPECT_TRUE(names("org.example.Other").empty());  // another interface's: none here
}

TEST_F(DBusObjectTest, AStringAHandlerWritesIsMadeValidUtf8) {
    const Message reply = Answer(kInterface, "Echo", Strings({"hi"}));
    const char* text = nullptr;
    ASSERT_TRUE(dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID));
    // One invalid byte becomes one question mark: "hi" plus 0xFF arrives as three characters.
    EXPECT_STREQ(text, "hi?");
}

TEST_F(DBusObjectTest, ACallThatWantsNoReplyIsHandledAndGetsNone) {
    DBusObject object(*d_, kInterface, kXml, kMethods, kProperties, &counter_);
    const Message poke = MethodCall("/Counter", kInterface, "Poke", Int32s({5}));
    // The flag travels in the message header. The handler still runs, as the count of 1 shows, but
    // neither a return nor, for Explode, an error comes back.
    dbus_message_set_no_reply(poke.get(), TRUE);
    EXPECT_EQ(object.Answer(poke.get()), nullptr);
    EXPECT_EQ(counter_.pokes, 1);
    const Message unknown = MethodCall("/Counter", kInterface, "Explode", NoArgs());
    dbus_message_set_no_reply(unknown.get(), TRUE);
    EXPECT_EQ(object.Answer(unknown.get()), nullptr);

    // Path, interface and member all match Poke, so only the message type keeps this from the
    // handler.
    const Message signal(dbus_message_new_signal("/Counter", kInterface, "Poke"));
    EXPECT_EQ(object.Answer(signal.get()), nullptr);  // a signal is no call
    EXPECT_EQ(counter_.pokes, 1);
}

}  // namespace
}  // namespace wendrel::plat::sni::test
