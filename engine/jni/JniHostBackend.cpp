/*
 * Calls Java methods through JNI and passes their results back as host values. A method is first
 * looked up by name and signature, which yields a numeric handle; a call then turns the handle and
 * the arguments into a JNI call and converts what comes back. Returned objects are kept as global
 * references under numeric ids, which serve as the receiver for later lookups and calls until they
 * are released. Failed lookups give 0 and failed calls an empty value, with Java exceptions
 * cleared here. The lookup and call entry points take one mutex around the shared tables.
 */
#include "JniHostBackend.h"

#include "engine/Log.h"

namespace engine {

namespace {
// Clears a pending exception so the next JNI call starts clean; true when
// there was one.
bool clearException(JNIEnv* e) {
    if (!e->ExceptionCheck()) return false;
    e->ExceptionClear();
    return true;
}

// Class path of an object result, empty for other results, arrays included. For
// "(I)Ljava/lang/String;" the ')' is at 2 and the ';' at 20, so 16 characters from 4 give
// "java/lang/String". The ';' search starts at the ')' so that object parameters don't end it
// early.
std::string resultClass(const std::string& signature) {
    const auto close = signature.find(')');
    if (close == std::string::npos || close + 1 >= signature.size() || signature[close + 1] != 'L') return {};
    const auto end = signature.find(';', close);
    return end == std::string::npos ? std::string() : signature.substr(close + 2, end - close - 2);
}
}  // namespace

JniHostBackend::JniHostBackend(JavaVM* vm) : m_vm(vm) {}

// Each method entry owns its own global class reference, even when several share a class, so each
// is deleted once.
JniHostBackend::~JniHostBackend() {
    JNIEnv* e = env();
    if (!e) return;
    for (auto& m : m_methods)
        if (m.klass) e->DeleteGlobalRef(m.klass);
    for (auto& [id, o] : m_objects) e->DeleteGlobalRef(o.ref);
}

// A JNIEnv belongs to one thread, so it is asked for on each use and not stored.
JNIEnv* JniHostBackend::env() const {
    if (!m_vm) return nullptr;
    JNIEnv* e = nullptr;
    if (m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK) return e;
    // A thread the VM does not know yet (the engine's drawing thread on some
    // hosts): attach it once; it stays attached for its life.
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    return e;
}

// Expects the caller to hold the mutex. Failures return 0 and are not cached, so a later call
// tries again.
std::uint64_t JniHostBackend::lookup(JNIEnv* e, jclass klass, const std::string& classPath, const std::string& name,
                                     const std::string& signature, bool isStatic) {
    const auto parsed = parseHostSignature(signature);
    if (!parsed) return 0;
    jmethodID id = isStatic ? e->GetStaticMethodID(klass, name.c_str(), signature.c_str())
                            : e->GetMethodID(klass, name.c_str(), signature.c_str());
    // A missing method leaves an exception pending as well as a null id; it must be cleared before
    // more JNI calls.
    if (clearException(e) || !id) return 0;
    Method m;
    m.classPath = classPath;
    m.name = name;
    m.signature = signature;
    // The caller deletes its local class reference, so the entry needs a global one to outlive the
    // call.
    m.klass = static_cast<jclass>(e->NewGlobalRef(klass));
    m.id = id;
    m.isStatic = isStatic;
    m.parsed = *parsed;
    m_methods.push_back(std::move(m));
    // Handles are index + 1: the first method gets 1, which leaves 0 for "not found". Entries are
    // not removed, so a handle stays valid even when the cache line below points its key at a
    // newer one.
    const std::uint64_t handle = m_methods.size();
    m_cache[{classPath, name, signature, isStatic}] = handle;
    return handle;
}

std::uint64_t JniHostBackend::findStaticMethod(const std::string& classPath, const std::string& name,
                                               const std::string& signature) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find({classPath, name, signature, true}); it != m_cache.end()) return it->second;
    JNIEnv* e = env();
    if (!e) return 0;
    jclass klass = e->FindClass(classPath.c_str());
    if (clearException(e) || !klass) return 0;
    const std::uint64_t id = lookup(e, klass, classPath, name, signature, true);
    e->DeleteLocalRef(klass);
    return id;
}

std::uint64_t JniHostBackend::findMethod(HostObject object, const std::string& name, const std::string& signature) {
    std::lock_guard lock(m_mutex);
    auto obj = m_objects.find(object.id);
    if (obj == m_objects.end()) return 0;
    JNIEnv* e = env();
    if (!e) return 0;
    // The declared class of an object can be a base of its real one: reuse a
    // cached method only when the object really is an instance of its class.
    if (auto it = m_cache.find({obj->second.classPath, name, signature, false});
        it != m_cache.end() && e->IsInstanceOf(obj->second.ref, m_methods[it->second - 1].klass))
        return it->second;
    jclass klass = e->GetObjectClass(obj->second.ref);
    if (clearException(e) || !klass) return 0;
    const std::uint64_t id = lookup(e, klass, obj->second.classPath, name, signature, false);
    e->DeleteLocalRef(klass);
    return id;
}

std::string JniHostBackend::classOf(HostObject object) {
    std::lock_guard lock(m_mutex);
    auto it = m_objects.find(object.id);
    return it == m_objects.end() ? std::string() : it->second.classPath;
}

// Consumes the local reference `result`. Strings are copied out and need no release by the caller;
// other objects get an id that lasts until releaseObject(). A null result gives an empty value.
HostValue JniHostBackend::keepResult(JNIEnv* e, const Method& m, jobject result, const std::string& fallbackClass) {
    if (!result) return {};
    if (m.parsed.result == HostType::String) {
        auto* s = static_cast<jstring>(result);
        const char* chars = e->GetStringUTFChars(s, nullptr);
        std::string text = chars ? chars : "";
        if (chars) e->ReleaseStringUTFChars(s, chars);
        e->DeleteLocalRef(result);
        return HostValue::makeString(std::move(text));
    }
    Object o{e->NewGlobalRef(result), fallbackClass};
    e->DeleteLocalRef(result);
    // Ids only count up, so a released id is not given to another object.
    const std::uint64_t id = m_nextObject++;
    m_objects.emplace(id, std::move(o));
    return HostValue::makeObject(HostObject{id});
}

// Takes its own `Method` and runs without the mutex held. Only the number of arguments is checked:
// their kinds must match the signature, since each jvalue is a union.
HostValue JniHostBackend::invoke(const Method& m, jobject self, const std::vector<HostArg>& args) {
    JNIEnv* e = env();
    if (!e || args.size() != m.parsed.parameters.size()) return {};
    std::vector<jvalue> values(args.size());
    std::vector<jobject> locals;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (auto* s = std::get_if<std::string>(&args[i])) {
            jstring js = e->NewStringUTF(s->c_str());
            // A string that cannot be converted is passed to Java as null.
            if (clearException(e)) js = nullptr;
            values[i].l = js;
            locals.push_back(js);
        } else if (auto* n = std::get_if<std::int32_t>(&args[i])) {
            values[i].i = *n;
        } else {
            values[i].z = std::get<bool>(args[i]) ? JNI_TRUE : JNI_FALSE;
        }
    }
    HostValue out;
    const std::string objectClass = resultClass(m.signature);
    switch (m.parsed.result) {
        case HostType::Void:
            m.isStatic ? e->CallStaticVoidMethodA(m.klass, m.id, values.data())
                       : e->CallVoidMethodA(self, m.id, values.data());
            break;
        case HostType::Bool:
            out = HostValue::makeBool((m.isStatic ? e->CallStaticBooleanMethodA(m.klass, m.id, values.data())
                                                  : e->CallBooleanMethodA(self, m.id, values.data())) == JNI_TRUE);
            break;
        case HostType::Int:
            out = HostValue::makeInt(m.isStatic ? e->CallStaticIntMethodA(m.klass, m.id, values.data())
                                                : e->CallIntMethodA(self, m.id, values.data()));
            break;
        case HostType::Object:
        case HostType::String: {
            jobject r = m.isStatic ? e->CallStaticObjectMethodA(m.klass, m.id, values.data())
                                   : e->CallObjectMethodA(self, m.id, values.data());
            // With an exception pending the result must not be converted, so this leaves early and
            // lets the common check below clear and log it.
            if (e->ExceptionCheck()) {
                if (r) e->DeleteLocalRef(r);
                break;
            }
            out = keepResult(e, m, r, objectClass);
            break;
        }
        case HostType::Unsupported: break;
    }
    if (clearException(e)) {
        log("HostBridge: %s.%s threw; ignored", m.classPath.c_str(), m.name.c_str());
        // Drops the meaningless primitive a throwing call returned.
        out = {};
    }
    // An attached native thread has no Java frame to return to, so its local references would pile
    // up if not deleted here.
    for (jobject l : locals)
        if (l) e->DeleteLocalRef(l);
    return out;
}

HostValue JniHostBackend::callStatic(std::uint64_t method, const std::vector<HostArg>& args) {
    Method m;
    {
        std::lock_guard lock(m_mutex);
        if (method == 0 || method > m_methods.size() || !m_methods[method - 1].isStatic) return {};
        // Copied because a lookup on another thread may grow the vector and move its entries once
        // the lock is gone.
        m = m_methods[method - 1];
    }
    return invoke(m, nullptr, args);
}

HostValue JniHostBackend::callMethod(HostObject object, std::uint64_t method, const std::vector<HostArg>& args) {
    Method m;
    jobject self = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Static handles are refused here, as instance handles are in callStatic().
        if (method == 0 || method > m_methods.size() || m_methods[method - 1].isStatic) return {};
        auto it = m_objects.find(object.id);
        if (it == m_objects.end()) return {};
        m = m_methods[method - 1];
        self = it->second.ref;
    }
    return invoke(m, self, args);
}

void JniHostBackend::releaseObject(HostObject object) {
    std::lock_guard lock(m_mutex);
    auto it = m_objects.find(object.id);
    if (it == m_objects.end()) return;
    // The entry goes even when no environment is available to delete its reference. An unknown or
    // already released id is ignored.
    if (JNIEnv* e = env()) e->DeleteGlobalRef(it->second.ref);
    m_objects.erase(it);
}

}  // namespace engine
