// Dispatch from the tables, the standard interfaces, and every reply and
// error of our objects.
#include "platform/linux/sni/DBusObject.h"

#include "platform/linux/sni/TextRules.h"

#include <cstring>

namespace wendrel::plat::sni {

namespace {

// A null matches nothing, not even another null, so a call that carries no interface cannot pass
// for one of ours.
bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// The iterator is a plain position that holds no reference on the message, so the message has to
// outlive every reader made from it.
DBusMessageIter FirstArgument(const DBusCalls& d, DBusMessage* m) {
    DBusMessageIter it;
    d.dbus_message_iter_init(m, &it);  // false for no arguments: the iterator then reads as the end
    return it;
}

}  // namespace

// --- writing

void DBusWriter::String(const std::string& s) {
    if (!it_) return;
    const std::string valid = ValidUtf8(s);
    // For strings libdbus wants the address of a char pointer, not the characters, hence the named
    // local.
    const char* p = valid.c_str();
    d_.dbus_message_iter_append_basic(it_, DBUS_TYPE_STRING, &p);
}

void DBusWriter::Bool(bool b) {
    if (!it_) return;
    // libdbus reads a four-byte dbus_bool_t through the pointer, so the address of a one-byte bool
    // would not do.
    const dbus_bool_t v = b ? TRUE : FALSE;
    d_.dbus_message_iter_append_basic(it_, DBUS_TYPE_BOOLEAN, &v);
}

void DBusWriter::Int32(std::int32_t v) {
    if (it_) d_.dbus_message_iter_append_basic(it_, DBUS_TYPE_INT32, &v);
}

void DBusWriter::UInt32(std::uint32_t v) {
    if (it_) d_.dbus_message_iter_append_basic(it_, DBUS_TYPE_UINT32, &v);
}

void DBusWriter::ObjectPath(const char* path) {
    if (it_) d_.dbus_message_iter_append_basic(it_, DBUS_TYPE_OBJECT_PATH, &path);
}

void DBusWriter::Bytes(const std::uint8_t* data, std::size_t size) {
    Array("y", [&](DBusWriter& a) {
        // Appends the whole block in one call, and takes the address of the data pointer. The
        // iterator cannot be null here, because Array runs the fill only where there is a message.
        d_.dbus_message_iter_append_fixed_array(a.it_, DBUS_TYPE_BYTE, &data, static_cast<int>(size));
    });
}

// --- reading

std::int32_t DBusReader::Int32() {
    dbus_int32_t v = 0;
    d_.dbus_message_iter_get_basic(&it_, &v);
    // Each read steps on to the next argument, so handlers must read in signature order.
    d_.dbus_message_iter_next(&it_);
    return v;
}

std::string DBusReader::String() {
    const char* s = nullptr;
    d_.dbus_message_iter_get_basic(&it_, &s);
    d_.dbus_message_iter_next(&it_);
    // The characters belong to the message; the returned string is a copy that can outlive it.
    return s ? s : "";
}

std::vector<std::int32_t> DBusReader::Int32s() {
    std::vector<std::int32_t> out;
    DBusMessageIter a;
    d_.dbus_message_iter_recurse(&it_, &a);
    // At the end of the array the type reads as invalid, which ends the loop; an empty array gives
    // an empty vector.
    while (d_.dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_INT32) {
        dbus_int32_t v = 0;
        d_.dbus_message_iter_get_basic(&a, &v);
        out.push_back(v);
        d_.dbus_message_iter_next(&a);
    }
    // The loop moved only the inner iterator; this steps the outer one past the array, so the next
    // read gets the following argument.
    d_.dbus_message_iter_next(&it_);
    return out;
}

std::vector<std::string> DBusReader::Strings() {
    std::vector<std::string> out;
    DBusMessageIter a;
    d_.dbus_message_iter_recurse(&it_, &a);
    while (d_.dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRING) {
        const char* s = nullptr;
        d_.dbus_message_iter_get_basic(&a, &s);
        out.emplace_back(s ? s : "");
        d_.dbus_message_iter_next(&a);
    }
    d_.dbus_message_iter_next(&it_);
    return out;
}

// --- one call

DBusCall::DBusCall(const DBusCalls& d, DBusMessage* message)
    : d_(d), message_(message), args_(d, FirstArgument(d, message)) {}

DBusCall::~DBusCall() {
    // Frees a reply nobody took; TakeReply clears the pointer, so one handed over is not released
    // here.
    if (reply_) d_.dbus_message_unref(reply_);
}

// The first call makes the reply and later ones go on appending to it, through the same out_. The
// writer points into this DBusCall and must not outlive it.
DBusWriter DBusCall::Return() {
    if (failed_) return DBusWriter(d_, nullptr);  // the error stands
    if (!reply_) {
        reply_ = d_.dbus_message_new_method_return(message_);
        if (reply_) d_.dbus_message_iter_init_append(reply_, &out_);
    }
    return DBusWriter(d_, reply_ ? &out_ : nullptr);
}

void DBusCall::Fail(const char* errorName, const char* text) {
    if (reply_) d_.dbus_message_unref(reply_);
    // Kept apart from reply_, so that Return stays shut even where libdbus could not make the
    // error. A second Fail replaces the first.
    failed_ = true;
    reply_ = d_.dbus_message_new_error(message_, errorName, text);
}

DBusMessage* DBusCall::TakeReply() {
    // Makes the empty return for a handler that wrote nothing. After a Fail whose error could not
    // be made it changes nothing, and the result is null.
    if (!reply_) Return();
    DBusMessage* r = reply_;
    reply_ = nullptr;
    return r;
}

// --- the object

DBusObject::DBusObject(const DBusCalls& d, const char* interface, const char* introspection,
                       std::span<const Method> methods, std::span<const Property> properties, void* owner)
    : d_(d),
      interface_(interface),
      introspection_(introspection),
      methods_(methods),
      properties_(properties),
      owner_(owner) {}

bool DBusObject::Register(DBusConnection* conn, const char* path) {
    // The table may live on the stack, since libdbus copies the function pointers out of it. It
    // does keep `this`, so the object must stay alive while the path is registered.
    const DBusObjectPathVTable vtable{nullptr, &OnMessage, nullptr, nullptr, nullptr, nullptr};
    return d_.dbus_connection_register_object_path(conn, path, &vtable, this);
}

DBusHandlerResult DBusObject::OnMessage(DBusConnection* conn, DBusMessage* message, void* self) {
    auto* object = static_cast<DBusObject*>(self);
    if (object->d_.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (DBusMessage* reply = object->Answer(message)) {
        object->d_.dbus_connection_send(conn, reply, nullptr);
        // Sending takes libdbus's own reference, so ours is dropped whether or not the message was
        // queued.
        object->d_.dbus_message_unref(reply);
    }
    // Where libdbus could make no reply the caller's own timeout tells it
    // so: asking libdbus to dispatch the call again would run its handler
    // twice.
    return DBUS_HANDLER_RESULT_HANDLED;
}

DBusMessage* DBusObject::Answer(DBusMessage* m) {
    if (d_.dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return nullptr;
    DBusMessage* reply = Reply(m);
    // The handler has run all the same.
    if (reply && d_.dbus_message_get_no_reply(m)) {
        d_.dbus_message_unref(reply);
        return nullptr;
    }
    return reply;
}

// Picks by interface first, then by member. Set is refused before its arguments are looked at, and
// a call without an interface falls through to the last error.
DBusMessage* DBusObject::Reply(DBusMessage* m) {
    const char* iface = d_.dbus_message_get_interface(m);
    const char* member = d_.dbus_message_get_member(m);
    if (Same(iface, DBUS_INTERFACE_PROPERTIES)) {
        if (Same(member, "Get")) return Takes(m, "ss") ? Get(m) : WrongArguments(m);
        if (Same(member, "GetAll")) return Takes(m, "s") ? GetAll(m) : WrongArguments(m);
        if (Same(member, "Set")) return Error(m, DBUS_ERROR_PROPERTY_READ_ONLY, "the properties are read-only");
        return Error(m, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    }
    if (Same(iface, DBUS_INTERFACE_INTROSPECTABLE) && Same(member, "Introspect"))
        return Takes(m, "") ? Introspect(m) : WrongArguments(m);
    if (Same(iface, interface_)) return Call(m, member);
    return Error(m, DBUS_ERROR_UNKNOWN_METHOD, "no such interface or method here");
}

bool DBusObject::Takes(DBusMessage* call, const char* signature) const {
    // The match is exact: "ii" refuses both "i" and "iii", and "" takes only a call without
    // arguments.
    return d_.dbus_message_has_signature(call, signature);
}

DBusMessage* DBusObject::WrongArguments(DBusMessage* call) {
    return Error(call, DBUS_ERROR_INVALID_ARGS, "wrong arguments");
}

DBusMessage* DBusObject::Error(DBusMessage* call, const char* name, const char* text) {
    return d_.dbus_message_new_error(call, name, text);
}

DBusMessage* DBusObject::Call(DBusMessage* m, const char* member) {
    // The first entry with the member's name decides, so a second one with another signature would
    // not be reached.
    for (const Method& method : methods_) {
        if (!Same(member, method.member)) continue;
        // Checked before the handler reads a thing.
        if (!Takes(m, method.signature)) return WrongArguments(m);
        DBusCall call(d_, m);
        method.handle(owner_, call);
        return call.TakeReply();
    }
    return Error(m, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
}

void DBusObject::WriteProperty(DBusWriter& out, const Property& p) const {
    // The variant declares p.signature, so the getter must write exactly one value of that type.
    out.Variant(p.signature, [&](DBusWriter& v) { p.get(owner_, v); });
}

DBusMessage* DBusObject::Get(DBusMessage* m) {
    DBusReader in(d_, FirstArgument(d_, m));
    // The two initialisers run left to right, which matches the "ss" that Reply checked:
    // interface, then name.
    const std::string iface = in.String(), name = in.String();
    // An empty interface asks for whichever has the name.
    if (!iface.empty() && iface != interface_) return Error(m, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface here");
    for (const Property& p : properties_) {
        if (name != p.name) continue;
        DBusCall call(d_, m);
        DBusWriter out = call.Return();
        WriteProperty(out, p);
        return call.TakeReply();
    }
    return Error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
}

DBusMessage* DBusObject::GetAll(DBusMessage* m) {
    DBusReader in(d_, FirstArgument(d_, m));
    const std::string iface = in.String();
    DBusCall call(d_, m);
    // Another interface's properties: there are none here.
    call.Return().Array("{sv}", [&](DBusWriter& dict) {
        // Returning here still leaves a closed, empty a{sv}, so the caller gets a well-formed
        // reply, where Get answers with an error.
        if (!iface.empty() && iface != interface_) return;
        for (const Property& p : properties_) dict.Entry(p.name, [&](DBusWriter& e) { WriteProperty(e, p); });
    });
    return call.TakeReply();
}

DBusMessage* DBusObject::Introspect(DBusMessage* m) {
    DBusCall call(d_, m);
    call.Return().String(introspection_);
    return call.TakeReply();
}

}  // namespace wendrel::plat::sni
