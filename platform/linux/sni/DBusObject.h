// One object on the bus, answered from tables: its methods as
// {member, signature, handler}, one function a method, and its read-only
// properties as {name, signature, getter}.  The object itself answers
// org.freedesktop.DBus.Properties (Get, GetAll; Set is refused) and
// org.freedesktop.DBus.Introspectable, and every reply and every error is
// made in one place, Answer():
//
//   a method or interface we lack       UnknownMethod
//   our method with other arguments     InvalidArgs (checked before a handler reads any)
//   Get of a property we lack           UnknownProperty (UnknownInterface for another interface)
//   Set                                 PropertyReadOnly
//   a handler that refuses the call     the error it names
//   a handler that says nothing         an empty return
//
// A call that asks for no reply gets none.  Strings written are made valid
// UTF-8 (TextRules.h): libdbus refuses anything else.
#pragma once

#include "platform/linux/sni/DBusLib.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wendrel::plat::sni {

// Appends values to a message being built; writes nothing where there is
// no message (libdbus could not make one).
class DBusWriter {
public:
    DBusWriter(const DBusCalls& d, DBusMessageIter* it) : d_(d), it_(it) {}

    void String(const std::string& s);
    void Bool(bool b);
    void Int32(std::int32_t v);
    void UInt32(std::uint32_t v);
    void ObjectPath(const char* path);
    void Bytes(const std::uint8_t* data, std::size_t size);
    // Containers: fill(DBusWriter&) writes what goes inside.
    template <typename Fill>
    void Variant(const char* signature, Fill fill) {
        Container(DBUS_TYPE_VARIANT, signature, fill);
    }
    template <typename Fill>
    void Array(const char* elementSignature, Fill fill) {
        Container(DBUS_TYPE_ARRAY, elementSignature, fill);
    }
    template <typename Fill>
    void Struct(Fill fill) {
        Container(DBUS_TYPE_STRUCT, nullptr, fill);
    }
    // One {key, value} of an a{s...} dictionary.
    template <typename Fill>
    void Entry(const char* key, Fill fill) {
        Container(DBUS_TYPE_DICT_ENTRY, nullptr, [&](DBusWriter& e) {
            e.String(key);
            fill(e);
        });
    }

private:
    template <typename Fill>
    void Container(int type, const char* signature, Fill&& fill) {
        if (!it_) return;
        DBusMessageIter sub;
        d_.dbus_message_iter_open_container(it_, type, signature, &sub);
        DBusWriter inner(d_, &sub);
        fill(inner);
        d_.dbus_message_iter_close_container(it_, &sub);
    }

    const DBusCalls& d_;
    DBusMessageIter* it_;
};

// Reads arguments in order.  The signature has been checked before a
// handler runs, so each read finds the type it asks for.
class DBusReader {
public:
    DBusReader(const DBusCalls& d, DBusMessageIter it) : d_(d), it_(it) {}

    std::int32_t Int32();
    std::string String();
    std::vector<std::int32_t> Int32s();  // an array of int32
    std::vector<std::string> Strings();  // an array of strings
    // An array of structs: read(DBusReader&) reads one struct's fields.
    template <typename Read>
    void Structs(Read read) {
        DBusMessageIter array;
        d_.dbus_message_iter_recurse(&it_, &array);
        while (d_.dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
            DBusMessageIter fields;
            d_.dbus_message_iter_recurse(&array, &fields);
            DBusReader inner(d_, fields);
            read(inner);
            d_.dbus_message_iter_next(&array);
        }
        d_.dbus_message_iter_next(&it_);
    }

private:
    const DBusCalls& d_;
    DBusMessageIter it_;
};

// One method call being handled: its arguments, and the answer a handler
// gives (a return with values, or an error; nothing means an empty return).
class DBusCall {
public:
    DBusCall(const DBusCalls& d, DBusMessage* message);
    ~DBusCall();
    DBusCall(const DBusCall&) = delete;
    DBusCall& operator=(const DBusCall&) = delete;

    DBusReader& Args() { return args_; }
    // The return's values go through this writer.
    DBusWriter Return();
    // Refuses the call with a D-Bus error (DBUS_ERROR_*), whatever a
    // return held; nothing more is written after it.
    void Fail(const char* errorName, const char* text);

    // The reply made, for the object to send; an empty return where the
    // handler gave none.  Null only where libdbus could not make one.
    DBusMessage* TakeReply();

private:
    const DBusCalls& d_;
    DBusMessage* message_;
    DBusReader args_;
    DBusMessage* reply_ = nullptr;
    bool failed_ = false;
    DBusMessageIter out_{};
};

class DBusObject {
public:
    using Handler = void (*)(void* owner, DBusCall& call);
    using Getter = void (*)(const void* owner, DBusWriter& value);
    struct Method {
        const char* member;
        const char* signature;  // of the arguments it takes
        Handler handle;
    };
    struct Property {
        const char* name;
        const char* signature;
        Getter get;  // writes the bare value; the object wraps it in a variant
    };

    // The tables and the introspection text must outlive the object; owner
    // is handed to every handler and getter.
    DBusObject(const DBusCalls& d, const char* interface, const char* introspection, std::span<const Method> methods,
               std::span<const Property> properties, void* owner);
    DBusObject(const DBusObject&) = delete;
    DBusObject& operator=(const DBusObject&) = delete;

    // Serves the object at path on the connection: each call is answered
    // and the answer sent.
    bool Register(DBusConnection* conn, const char* path);

    // The reply to one message sent to the object (owned by the caller),
    // null where none is due: a call that asks for none, or a message that
    // is no call.
    DBusMessage* Answer(DBusMessage* message);

private:
    static DBusHandlerResult OnMessage(DBusConnection* conn, DBusMessage* message, void* self);
    DBusMessage* Reply(DBusMessage* call);
    bool Takes(DBusMessage* call, const char* signature) const;
    DBusMessage* WrongArguments(DBusMessage* call);
    DBusMessage* Error(DBusMessage* call, const char* name, const char* text);
    DBusMessage* Get(DBusMessage* call);
    DBusMessage* GetAll(DBusMessage* call);
    DBusMessage* Introspect(DBusMessage* call);
    DBusMessage* Call(DBusMessage* call, const char* member);
    void WriteProperty(DBusWriter& out, const Property& p) const;

    const DBusCalls& d_;
    const char* interface_;
    const char* introspection_;
    std::span<const Method> methods_;
    std::span<const Property> properties_;
    void* owner_;
};

// Table entries from member functions:
//   {"Activate", "ii", DBusMethod<&Item::Activate>}       void Item::Activate(DBusCall&)
//   {"Id", "s", DBusGetter<&Item::Id>}                   void Item::Id(DBusWriter&) const
template <typename>
struct MemberOf;
template <typename Owner, typename F>
struct MemberOf<F Owner::*> {
    using type = Owner;
};

template <auto Fn>
void DBusMethod(void* owner, DBusCall& call) {
    (static_cast<typename MemberOf<decltype(Fn)>::type*>(owner)->*Fn)(call);
}

template <auto Fn>
void DBusGetter(const void* owner, DBusWriter& value) {
    (static_cast<const typename MemberOf<decltype(Fn)>::type*>(owner)->*Fn)(value);
}

}  // namespace wendrel::plat::sni
