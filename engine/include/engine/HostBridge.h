#pragma once
// Calls into the host (the Java side on a device, the desktop host here),
// addressed the way JNI addresses them: a class path ("com/elvora/tavolin/
// Tavolin"), a method name and a JNI type signature ("()V",
// "(Ljava/lang/String;)V"). The bridge itself holds no methods: a
// HostBackend answers the lookups and runs the calls. With no backend every
// lookup fails, which the game treats as a method the host lacks.
//
// Arguments may be texts (Ljava/lang/String;), 32-bit integers (I) and
// bools (Z); results may also be host objects (L...;), which can be used for
// instance calls and are handed back with releaseObject() when done (on a
// device that deletes the local reference).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// --- values ----------------------------------------------------------------------

/// A host object handed out by the backend; id 0 is no object.
struct HostObject {
    std::uint64_t id = 0;
    [[nodiscard]] explicit operator bool() const { return id != 0; }
    bool operator==(const HostObject&) const = default;
};

/// One call argument: a text, a 32-bit integer or a bool.
using HostArg = std::variant<std::string, std::int32_t, bool>;

/// What a host method returned: nothing (void methods, failed calls), an
/// object, a bool, an integer or a text.
class HostValue {
public:
    enum class Kind { Void, Object, Bool, Int, String };

    HostValue() = default;
    [[nodiscard]] static HostValue makeObject(HostObject object);
    [[nodiscard]] static HostValue makeBool(bool value);
    [[nodiscard]] static HostValue makeInt(std::int32_t value);
    [[nodiscard]] static HostValue makeString(std::string value);

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_value.index()); }
    [[nodiscard]] bool isVoid() const { return kind() == Kind::Void; }
    /// The object, or no object (id 0) for other kinds.
    [[nodiscard]] HostObject object() const;
    /// The bool, or false for other kinds.
    [[nodiscard]] bool boolean() const;
    /// The integer, or 0 for other kinds.
    [[nodiscard]] std::int32_t integer() const;
    /// The text, or an empty text for other kinds.
    [[nodiscard]] std::string text() const;

private:
    std::variant<std::monostate, HostObject, bool, std::int32_t, std::string> m_value;
};

/// The kind of one parameter or return slot of a JNI signature.
enum class HostType { Void, Object, String, Bool, Int, Unsupported };

/// A parsed JNI method signature.
struct HostSignature {
    std::vector<HostType> parameters;
    HostType result = HostType::Void;
};

/// Parses "(Ljava/lang/String;I)V"-style signatures; nothing when malformed.
/// Types the bridge cannot pass (long, float, arrays...) parse as Unsupported.
[[nodiscard]] std::optional<HostSignature> parseHostSignature(const std::string& signature);

// --- backend ---------------------------------------------------------------------

/// Answers lookups and runs calls. A method id is the backend's own handle; 0
/// means not found. The bridge has already checked the arguments against the
/// signature when a call arrives.
class HostBackend {
public:
    virtual ~HostBackend() = default;
    [[nodiscard]] virtual std::uint64_t findStaticMethod(const std::string& classPath, const std::string& name,
                                                         const std::string& signature) = 0;
    [[nodiscard]] virtual std::uint64_t findMethod(HostObject object, const std::string& name,
                                                   const std::string& signature) = 0;
    /// Class path of a live object ("" when unknown).
    [[nodiscard]] virtual std::string classOf(HostObject object) = 0;
    virtual HostValue callStatic(std::uint64_t method, const std::vector<HostArg>& args) = 0;
    virtual HostValue callMethod(HostObject object, std::uint64_t method, const std::vector<HostArg>& args) = 0;
    /// The caller is done with an object it was handed.
    virtual void releaseObject(HostObject object) { (void)object; }
};

/// A backend served by functions in this process (the desktop host, tests).
/// Static methods are registered under (class, name, signature); instance
/// methods under the class of the object, which the host makes with
/// createObject() and returns from one of its methods.
class InProcessHost : public HostBackend {
public:
    using StaticFn = std::function<HostValue(const std::vector<HostArg>& args)>;
    using InstanceFn = std::function<HostValue(HostObject self, const std::vector<HostArg>& args)>;

    /// Serves `classPath`.`name` with `signature`; a second registration of the
    /// same three replaces the first.
    void registerStatic(const std::string& classPath, const std::string& name, const std::string& signature,
                        StaticFn fn);
    /// Serves `name` with `signature` on every object of `classPath`.
    void registerInstance(const std::string& classPath, const std::string& name, const std::string& signature,
                          InstanceFn fn);
    /// A new object of `classPath`; lives until this host is destroyed.
    [[nodiscard]] HostObject createObject(const std::string& classPath);

    [[nodiscard]] std::uint64_t findStaticMethod(const std::string& classPath, const std::string& name,
                                                 const std::string& signature) override;
    [[nodiscard]] std::uint64_t findMethod(HostObject object, const std::string& name,
                                           const std::string& signature) override;
    [[nodiscard]] std::string classOf(HostObject object) override;
    HostValue callStatic(std::uint64_t method, const std::vector<HostArg>& args) override;
    HostValue callMethod(HostObject object, std::uint64_t method, const std::vector<HostArg>& args) override;

private:
    struct Method {
        std::string classPath, name, signature;
        bool isStatic = true;
        StaticFn staticFn;
        InstanceFn instanceFn;
    };
    std::uint64_t find(const std::string& classPath, const std::string& name, const std::string& signature,
                       bool isStatic) const;

    std::vector<Method> m_methods;         // method id = index + 1
    std::vector<std::string> m_objects;    // class of each object; object id = index + 1
};

// --- calls -----------------------------------------------------------------------

/// A call the game made, or a lookup that failed, for the trace.
struct HostEvent {
    enum class Kind { Call, Missing };
    Kind kind = Kind::Call;
    std::string classPath;
    std::string name;
    std::string signature;
    std::vector<HostArg> args;
};

/// The trace form: `host: <class>.<name> <signature>` followed by the
/// arguments (texts quoted, integers, true/false), or
/// `host: missing <class>.<name> <signature>`.
[[nodiscard]] std::string formatHostEvent(const HostEvent& event);

/// A method found by the bridge. Copyable; valid while its backend is the
/// installed one.
class HostMethod {
public:
    /// Calls the method. Arguments that do not match the signature in number
    /// or kind are logged and the call is skipped (the result is then void).
    HostValue call(const std::vector<HostArg>& args = {}) const;

    [[nodiscard]] const std::string& classPath() const { return m_classPath; }
    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] const std::string& signature() const { return m_signature; }
    /// No object for static methods.
    [[nodiscard]] HostObject object() const { return m_object; }

private:
    friend class HostBridge;
    HostMethod(HostBackend* backend, std::uint64_t id, HostObject object, std::string classPath, std::string name,
               std::string signature, HostSignature parsed)
        : m_backend(backend),
          m_id(id),
          m_object(object),
          m_classPath(std::move(classPath)),
          m_name(std::move(name)),
          m_signature(std::move(signature)),
          m_parsed(std::move(parsed)) {}

    HostBackend* m_backend = nullptr;
    std::uint64_t m_id = 0;
    HostObject m_object;
    std::string m_classPath, m_name, m_signature;
    HostSignature m_parsed;
};

class HostBridge {
public:
    using Observer = std::function<void(const HostEvent& event)>;

    HostBridge() = delete;

    /// Installs the backend (not owned; it must outlive its use). Null removes it.
    static void setBackend(HostBackend* backend);
    [[nodiscard]] static HostBackend* backend();
    /// Receives every call made and every failed lookup.
    static void setObserver(Observer observer);

    /// The static method, or nothing when there is no backend, the signature
    /// is malformed or the host lacks the method (reported to the observer).
    [[nodiscard]] static std::optional<HostMethod> findStaticMethod(const std::string& classPath,
                                                                    const std::string& name,
                                                                    const std::string& signature);
    /// An instance method of `object` (one a host call returned), or nothing.
    [[nodiscard]] static std::optional<HostMethod> findMethod(HostObject object, const std::string& name,
                                                              const std::string& signature);
    /// Hands an object back to the backend; no object does nothing.
    static void releaseObject(HostObject object);

    /// Removes the backend and the observer (tests).
    static void reset();

private:
    friend class HostMethod;
    static void notify(const HostEvent& event);
};

}  // namespace engine
