// Messages for the bus objects' tests, made and read with libdbus itself:
// a call as a peer sends it, handed straight to an object's Answer, so no
// bus is needed.
#pragma once

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/sni/DBusLib.h"

namespace wendrel::plat::sni::test {

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Appends a call's arguments.
using Args = std::function<void(DBusMessageIter&)>;

inline Args NoArgs() {
    return [](DBusMessageIter&) {};
}
inline Args Int32s(std::vector<std::int32_t> values) {
    return [values](DBusMessageIter& it) {
        for (std::int32_t v : values) dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &v);
    };
}
inline Args Strings(std::vector<std::string> values) {
    return [values](DBusMessageIter& it) {
        for (const std::string& s : values) {
            const char* p = s.c_str();
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &p);
        }
    };
}
inline Args Int32Array(std::vector<std::int32_t> values) {
    return [values](DBusMessageIter& it) {
        DBusMessageIter a;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "i", &a);
        Int32s(values)(a);
        dbus_message_iter_close_container(&it, &a);
    };
}
inline Args StringArray(std::vector<std::string> values) {
    return [values](DBusMessageIter& it) {
        DBusMessageIter a;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &a);
        Strings(values)(a);
        dbus_message_iter_close_container(&it, &a);
    };
}
// Arguments one after the other.
inline Args Then(Args first, Args second) {
    return [first, second](DBusMessageIter& it) {
        first(it);
        second(it);
    };
}

inline Message MethodCall(const char* path, const char* interface, const char* member, const Args& args) {
    Message m(dbus_message_new_method_call(nullptr, path, interface, member));
    dbus_message_set_serial(m.get(), 7);  // as the connection would number it: a reply refers to it
    DBusMessageIter it;
    dbus_message_iter_init_append(m.get(), &it);
    args(it);
    return m;
}

// The error's name, "" for a method return, "none" for no message.
inline std::string ErrorName(DBusMessage* reply) {
    if (!reply) return "none";
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_ERROR) return "";
    return dbus_message_get_error_name(reply);
}

inline std::string Signature(DBusMessage* reply) { return reply ? dbus_message_get_signature(reply) : "none"; }

// The table the objects run on, loaded as the program loads it.
class BusMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        d_ = LoadDBus(error);
        ASSERT_NE(d_, nullptr) << error;
    }
    const DBusCalls* d_ = nullptr;
};

}  // namespace wendrel::plat::sni::test
