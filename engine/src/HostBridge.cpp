/*
 * Calls into a host by class path, method name and signature string, through whichever backend is
 * currently installed. A lookup parses the signature, asks the backend for a numeric id, and wraps
 * both in a HostMethod that checks its arguments on every call before passing them on. An id of 0
 * means "not found" throughout. The installed backend and an optional observer are shared state;
 * the observer hears of failed lookups and of calls about to be made. InProcessHost answers the
 * same lookups and calls from functions registered in the program itself, so registration has to
 * come before lookup.
 */
#include "engine/HostBridge.h"

#include <utility>

#include "engine/Log.h"

namespace engine {

// --- constants -----------------------------------------------------------------

namespace {
constexpr const char* kStringClass = "java/lang/String";

// --- state -------------------------------------------------------------------------

struct BridgeState {
    // Not owned: setBackend() and reset() only overwrite the pointer, so whoever installed the
    // backend also manages its lifetime.
    HostBackend* backend = nullptr;
    HostBridge::Observer observer;
};

// A function-local static is built on first use, so the bridge also works when called from another
// file's static initialiser.
BridgeState& bridge() {
    static BridgeState state;
    return state;
}

// --- internal functions -----------------------------------------------------------

/// Reads one field type at `pos`, moving past it; nothing when malformed.
std::optional<HostType> parseType(const std::string& s, std::size_t& pos, bool allowVoid) {
    if (pos >= s.size()) return std::nullopt;
    const char c = s[pos++];
    switch (c) {
        case 'V':
            // Void is accepted only as a result: "()V" parses, "(V)V" does not.
            if (!allowVoid) return std::nullopt;
            return HostType::Void;
        case 'Z': return HostType::Bool;
        case 'I': return HostType::Int;
        // Well-formed, so the signature still parses and the method can be found, but
        // argumentFits() refuses every value for such a parameter.
        case 'B': case 'C': case 'S': case 'J': case 'F': case 'D': return HostType::Unsupported;
        case 'L': {
            const std::size_t end = s.find(';', pos);
            // Rejects a class name with no closing ';' and the empty name "L;".
            if (end == std::string::npos || end == pos) return std::nullopt;
            const std::string name = s.substr(pos, end - pos);
            // Past the ';', ready for the next type. In "Ljava/lang/String;" the name fills 1 to
            // 16, the ';' is at 17 and pos becomes 18.
            pos = end + 1;
            return name == kStringClass ? HostType::String : HostType::Object;
        }
        case '[': {
            // The recursion is there to move pos over the element type: "[[I" uses up three
            // characters and counts as one parameter. Passing false makes "[V" malformed.
            if (!parseType(s, pos, false)) return std::nullopt;
            return HostType::Unsupported;
        }
        default: return std::nullopt;
    }
}

bool argumentFits(HostType type, const HostArg& arg) {
    switch (type) {
        case HostType::String: return std::holds_alternative<std::string>(arg);
        case HostType::Int: return std::holds_alternative<std::int32_t>(arg);
        case HostType::Bool: return std::holds_alternative<bool>(arg);
        // Object, Unsupported and Void parameters end here, so a method taking one can be looked
        // up but its calls are skipped.
        default: return false;
    }
}

std::string argumentText(const HostArg& arg) {
    if (const auto* s = std::get_if<std::string>(&arg)) return "\"" + *s + "\"";
    if (const auto* i = std::get_if<std::int32_t>(&arg)) return std::to_string(*i);
    // Reached once string and int are ruled out; std::get would throw if the argument held
    // anything but a bool.
    return std::get<bool>(arg) ? "true" : "false";
}
}  // namespace

// --- values ----------------------------------------------------------------------

HostValue HostValue::makeObject(HostObject object) {
    HostValue v;
    v.m_value = object;
    return v;
}

HostValue HostValue::makeBool(bool value) {
    HostValue v;
    v.m_value = value;
    return v;
}

HostValue HostValue::makeInt(std::int32_t value) {
    HostValue v;
    v.m_value = value;
    return v;
}

HostValue HostValue::makeString(std::string value) {
    HostValue v;
    v.m_value = std::move(value);
    return v;
}

// Like the other getters below, gives a neutral default when the value holds another kind, so a
// caller can read an empty result without checking it first.
HostObject HostValue::object() const {
    const auto* o = std::get_if<HostObject>(&m_value);
    return o ? *o : HostObject{};
}

bool HostValue::boolean() const {
    const auto* b = std::get_if<bool>(&m_value);
    return b && *b;
}

std::int32_t HostValue::integer() const {
    const auto* i = std::get_if<std::int32_t>(&m_value);
    return i ? *i : 0;
}

std::string HostValue::text() const {
    const auto* s = std::get_if<std::string>(&m_value);
    return s ? *s : std::string();
}

// Turns "(Ljava/lang/String;I)Z" into parameters String, Int and result Bool. Anything malformed
// gives nothing, never a partial signature.
std::optional<HostSignature> parseHostSignature(const std::string& signature) {
    if (signature.empty() || signature.front() != '(') return std::nullopt;
    HostSignature parsed;
    std::size_t pos = 1;
    while (pos < signature.size() && signature[pos] != ')') {
        const auto type = parseType(signature, pos, false);
        if (!type) return std::nullopt;
        parsed.parameters.push_back(*type);
    }
    if (pos >= signature.size()) return std::nullopt;  // no ')'
    ++pos;
    const auto result = parseType(signature, pos, true);
    // The result type must end the string, so "()VV" is refused.
    if (!result || pos != signature.size()) return std::nullopt;
    parsed.result = *result;
    return parsed;
}

// --- in-process host ---------------------------------------------------------------

void InProcessHost::registerStatic(const std::string& classPath, const std::string& name,
                                   const std::string& signature, StaticFn fn) {
    // Registering the same method again swaps the function in place, which keeps ids already
    // handed out pointing at the right entry. Static and instance methods are matched separately,
    // so the two may share a name and signature.
    if (const auto id = find(classPath, name, signature, true)) {
        m_methods[id - 1].staticFn = std::move(fn);
        return;
    }
    m_methods.push_back(Method{classPath, name, signature, true, std::move(fn), {}});
}

void InProcessHost::registerInstance(const std::string& classPath, const std::string& name,
                                     const std::string& signature, InstanceFn fn) {
    if (const auto id = find(classPath, name, signature, false)) {
        m_methods[id - 1].instanceFn = std::move(fn);
        return;
    }
    m_methods.push_back(Method{classPath, name, signature, false, {}, std::move(fn)});
}

HostObject InProcessHost::createObject(const std::string& classPath) {
    m_objects.push_back(classPath);
    // The size after the push is the new id: the first object gets 1, leaving 0 to mean no object.
    return HostObject{m_objects.size()};
}

std::uint64_t InProcessHost::findStaticMethod(const std::string& classPath, const std::string& name,
                                              const std::string& signature) {
    return find(classPath, name, signature, true);
}

std::uint64_t InProcessHost::findMethod(HostObject object, const std::string& name, const std::string& signature) {
    const std::string cls = classOf(object);
    return cls.empty() ? 0 : find(cls, name, signature, false);
}

std::string InProcessHost::classOf(HostObject object) {
    if (object.id == 0 || object.id > m_objects.size()) return {};
    return m_objects[object.id - 1];
}

HostValue InProcessHost::callStatic(std::uint64_t method, const std::vector<HostArg>& args) {
    // Ids are index + 1, hence the upper bound is inclusive. An instance method's id is refused
    // here, as a static one is in callMethod().
    if (method == 0 || method > m_methods.size() || !m_methods[method - 1].isStatic) return {};
    // A copy: the function may register more methods while it runs.
    const StaticFn fn = m_methods[method - 1].staticFn;
    return fn ? fn(args) : HostValue{};
}

HostValue InProcessHost::callMethod(HostObject object, std::uint64_t method, const std::vector<HostArg>& args) {
    if (method == 0 || method > m_methods.size() || m_methods[method - 1].isStatic) return {};
    // Class paths are compared exactly; there is no notion of a base class, here or in
    // findMethod().
    if (classOf(object) != m_methods[method - 1].classPath) return {};
    // Copied for the same reason as in callStatic(): registering a method from inside the function
    // may reallocate m_methods.
    const InstanceFn fn = m_methods[method - 1].instanceFn;
    return fn ? fn(object, args) : HostValue{};
}

std::uint64_t InProcessHost::find(const std::string& classPath, const std::string& name,
                                  const std::string& signature, bool isStatic) const {
    for (std::size_t i = 0; i < m_methods.size(); ++i) {
        const Method& m = m_methods[i];
        if (m.isStatic == isStatic && m.classPath == classPath && m.name == name && m.signature == signature)
            return i + 1;
    }
    return 0;
}

// --- calls -----------------------------------------------------------------------

std::string formatHostEvent(const HostEvent& event) {
    // Appended piece by piece: GCC 12 at -O3 reads `" " + text` (an insert at
    // the front of a temporary) as an overlapping copy and fails the build.
    std::string line = event.kind == HostEvent::Kind::Missing ? "host: missing " : "host: ";
    // A call reads like: host: demo/Sound.play (Ljava/lang/String;I)V "a" 5
    line.append(event.classPath).append(".").append(event.name).append(" ").append(event.signature);
    if (event.kind == HostEvent::Kind::Call) {
        for (const auto& arg : event.args) line.append(" ").append(argumentText(arg));
    }
    return line;
}

HostValue HostMethod::call(const std::vector<HostArg>& args) const {
    // The stored pointer is compared with the installed backend before it is used, so a handle
    // kept past reset() or a change of backend does nothing but log.
    if (!m_backend || m_backend != bridge().backend) {
        log("HostBridge: %s.%s %s called after its host went away", m_classPath.c_str(), m_name.c_str(),
            m_signature.c_str());
        return {};
    }
    bool fits = args.size() == m_parsed.parameters.size();
    // The count is checked first, and a mismatch stops the loop at once, so the parameter index
    // stays in range.
    for (std::size_t i = 0; fits && i < args.size(); ++i) fits = argumentFits(m_parsed.parameters[i], args[i]);
    if (!fits) {
        log("HostBridge: arguments do not match %s.%s %s, call skipped", m_classPath.c_str(), m_name.c_str(),
            m_signature.c_str());
        return {};
    }
    // Sent before the call is made and only once the arguments fit, so skipped calls never reach
    // the observer.
    HostBridge::notify(HostEvent{HostEvent::Kind::Call, m_classPath, m_name, m_signature, args});
    HostValue result = m_object ? m_backend->callMethod(m_object, m_id, args) : m_backend->callStatic(m_id, args);
    // Whatever the backend returned for a void method is dropped, so callers see an empty value
    // whichever host is installed.
    if (m_parsed.result == HostType::Void) return {};
    return result;
}

void HostBridge::setBackend(HostBackend* backend) { bridge().backend = backend; }

HostBackend* HostBridge::backend() { return bridge().backend; }

void HostBridge::setObserver(Observer observer) { bridge().observer = std::move(observer); }

std::optional<HostMethod> HostBridge::findStaticMethod(const std::string& classPath, const std::string& name,
                                                       const std::string& signature) {
    HostBackend* backend = bridge().backend;
    const auto parsed = parseHostSignature(signature);
    // The backend is asked only when the signature parsed, so a nonzero id also guarantees that
    // dereferencing parsed below is valid.
    const std::uint64_t id = backend && parsed ? backend->findStaticMethod(classPath, name, signature) : 0;
    if (id == 0) {
        notify(HostEvent{HostEvent::Kind::Missing, classPath, name, signature, {}});
        return std::nullopt;
    }
    return HostMethod(backend, id, HostObject(), classPath, name, signature, *parsed);
}

std::optional<HostMethod> HostBridge::findMethod(HostObject object, const std::string& name,
                                                 const std::string& signature) {
    HostBackend* backend = bridge().backend;
    const auto parsed = parseHostSignature(signature);
    // Stays empty without a backend, without an object, or when the backend does not know the
    // object; all three skip the lookup and are reported as "<no object>".
    const std::string classPath = backend && object ? backend->classOf(object) : std::string();
    const std::uint64_t id =
        parsed && !classPath.empty() ? backend->findMethod(object, name, signature) : 0;
    if (id == 0) {
        notify(HostEvent{HostEvent::Kind::Missing, classPath.empty() ? "<no object>" : classPath, name, signature,
                         {}});
        return std::nullopt;
    }
    return HostMethod(backend, id, object, classPath, name, signature, *parsed);
}

void HostBridge::releaseObject(HostObject object) {
    if (object && bridge().backend) bridge().backend->releaseObject(object);
}

// HostMethod handles still held elsewhere are not touched; their next call finds a different
// backend and is refused.
void HostBridge::reset() {
    bridge().backend = nullptr;
    bridge().observer = nullptr;
}

void HostBridge::notify(const HostEvent& event) {
    // A copy: the observer may replace itself.
    const Observer observer = bridge().observer;
    if (observer) observer(event);
}

}  // namespace engine
