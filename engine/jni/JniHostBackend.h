#pragma once
// The host bridge over real JNI: static and instance methods looked up by
// class path, name and signature through the VM of the calling thread.
// Strings go over with the new-string-from-UTF call; every local reference a
// call creates is deleted before it returns, and a failed lookup leaves no
// pending Java exception behind.

#include <jni.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "engine/HostBridge.h"

namespace engine {

class JniHostBackend : public HostBackend {
public:
    explicit JniHostBackend(JavaVM* vm);
    ~JniHostBackend() override;

    [[nodiscard]] std::uint64_t findStaticMethod(const std::string& classPath, const std::string& name,
                                                 const std::string& signature) override;
    [[nodiscard]] std::uint64_t findMethod(HostObject object, const std::string& name,
                                           const std::string& signature) override;
    [[nodiscard]] std::string classOf(HostObject object) override;
    HostValue callStatic(std::uint64_t method, const std::vector<HostArg>& args) override;
    HostValue callMethod(HostObject object, std::uint64_t method, const std::vector<HostArg>& args) override;
    void releaseObject(HostObject object) override;

    /// The JNI environment of the calling thread, attaching it when needed.
    [[nodiscard]] JNIEnv* env() const;

private:
    struct Method {
        std::string classPath, name, signature;
        jclass klass = nullptr;  // global reference
        jmethodID id = nullptr;
        bool isStatic = true;
        HostSignature parsed;
    };
    struct Object {
        jobject ref = nullptr;  // global reference
        std::string classPath;
    };
    using Key = std::tuple<std::string, std::string, std::string, bool>;

    std::uint64_t lookup(JNIEnv* e, jclass klass, const std::string& classPath, const std::string& name,
                         const std::string& signature, bool isStatic);
    HostValue invoke(const Method& m, jobject self, const std::vector<HostArg>& args);
    HostValue keepResult(JNIEnv* e, const Method& m, jobject result, const std::string& fallbackClass);

    JavaVM* m_vm;
    mutable std::mutex m_mutex;
    std::vector<Method> m_methods;  // id = index + 1
    std::map<Key, std::uint64_t> m_cache;
    std::map<std::uint64_t, Object> m_objects;
    std::uint64_t m_nextObject = 1;
};

}  // namespace engine
