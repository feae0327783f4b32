/*
 * Exercises calls from the engine to its host by class, name and JNI-style signature. Methods are
 * registered on a recording host first, then looked up through HostBridge, and the handle that
 * comes back makes the call. Results are judged from three records: the calls the host served, the
 * lines the observer traced and the log. HostBridge keeps its backend and observer in static
 * state, so the fixture resets it around each test. The signature parser is tested on its own at
 * the end.
 */
#include "engine/HostBridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ServiceFixtures.h"

namespace {

using engine::HostArg;
using engine::HostBridge;
using engine::HostObject;
using engine::HostType;
using engine::HostValue;

constexpr const char* kActivity = "com/elvora/tavolin/Tavolin";
// No parameters, and an object of the class above as result. In a signature the class name stands
// between 'L' and ';'.
constexpr const char* kActivitySig = "()Lcom/elvora/tavolin/Tavolin;";
constexpr const char* kAnalytics = "com/elvora/tavolin/Analytics";

/// An in-process host that remembers every call it served.
class RecordingHost : public engine::InProcessHost {
public:
    // A call as the host saw it. For a static method, self stays a default HostObject.
    struct Call {
        std::string method;
        std::vector<HostArg> args;
        HostObject self;
    };

    /// Serves a static method that records its calls and returns `result`.
    void serve(const std::string& cls, const std::string& name, const std::string& sig, HostValue result = {}) {
        // The handler runs long after serve() has returned, so it copies the name and result. It
        // captures this to append to the list of the host it was registered on.
        registerStatic(cls, name, sig, [this, name, result](const std::vector<HostArg>& args) {
            calls.push_back({name, args, {}});
            return result;
        });
    }
    // The handler also records the object it was called on. It returns an empty value, which suits
    // the void signature it is used with here.
    void serveInstance(const std::string& cls, const std::string& name, const std::string& sig) {
        registerInstance(cls, name, sig, [this, name](HostObject self, const std::vector<HostArg>& args) {
            calls.push_back({name, args, self});
            return HostValue{};
        });
    }

    // In the order served, so tests can index it to check which method came first.
    std::vector<Call> calls;
};

class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostBridge::reset();
        // The bridge is handed a pointer to the fixture's own host, so host must outlive its use
        // as backend.
        HostBridge::setBackend(&host);
        // Formatting each event as it arrives lets tests compare plain lines of text.
        HostBridge::setObserver([this](const engine::HostEvent& e) { trace.push_back(engine::formatHostEvent(e)); });
    }
    // Runs while host and trace still exist, so the bridge is reset before the objects it was
    // pointed at are destroyed.
    void TearDown() override { HostBridge::reset(); }

    RecordingHost host;
    std::vector<std::string> trace;
    servicetest::LogCapture log;
};

// Each failing row differs from the registered method in one respect: the class, the case of a
// letter in the name, the signature, or its closing ';'.
TEST_F(HostBridgeTest, LookupNeedsTheExactClassNameAndSignature) {
    host.serve(kActivity, "showMore", kActivitySig);
    struct Case {
        const char* cls;
        const char* name;
        const char* sig;
        bool found;
    };
    const Case cases[] = {
        {kActivity, "showMore", kActivitySig, true},
        {"com/elvora/tavolin/Other", "showMore", kActivitySig, false},
        {kActivity, "showmore", kActivitySig, false},
        {kActivity, "showMore", "()V", false},
        {kActivity, "showMore", "()Lcom/elvora/tavolin/Tavolin", false},  // malformed: no ';'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.name + " " + c.sig);
        EXPECT_EQ(HostBridge::findStaticMethod(c.cls, c.name, c.sig).has_value(), c.found);
    }
    // Lookups alone call nothing; each failed one is reported.
    EXPECT_TRUE(host.calls.empty());
    // Five lookups with one success leave four lines, so trace[2] belongs to the fourth row, the
    // one asking for ()V.
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[2], "host: missing com/elvora/tavolin/Tavolin.showMore ()V");
}

// The method is registered before the backend is removed, so the failure can come from nothing but
// the missing backend. It is traced in the same form as any other missing method.
TEST_F(HostBridgeTest, WithoutABackendEveryLookupFails) {
    host.serve(kActivity, "showMore", kActivitySig);
    HostBridge::setBackend(nullptr);
    EXPECT_FALSE(HostBridge::findStaticMethod(kActivity, "showMore", kActivitySig));
    EXPECT_EQ(trace, std::vector<std::string>{"host: missing com/elvora/tavolin/Tavolin.showMore " +
                                              std::string(kActivitySig)});
}

TEST_F(HostBridgeTest, ArgumentsArriveInOrderAndTheCallIsTraced) {
    // Two strings, a boolean and an int, in that order.
    const char* sig = "(Ljava/lang/String;Ljava/lang/String;ZI)V";
    host.serve(kAnalytics, "sendEvent", sig);
    const auto method = HostBridge::findStaticMethod(kAnalytics, "sendEvent", sig);
    ASSERT_TRUE(method);

    const HostValue result = method->call({std::string("menu"), std::string("tap"), true, std::int32_t{-3}});
    EXPECT_TRUE(result.isVoid());
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].args,
              (std::vector<HostArg>{std::string("menu"), std::string("tap"), true, std::int32_t{-3}}));
    // In the trace strings are quoted, booleans are written as words and integers stand bare, each
    // after one space.
    EXPECT_EQ(trace, std::vector<std::string>{std::string("host: ") + kAnalytics + ".sendEvent " + sig +
                                              " \"menu\" \"tap\" true -3"});
}

// Successful lookups add no line, so the two lines come from the two calls. A call without
// arguments ends at its signature.
TEST_F(HostBridgeTest, TraceLinesForTheCallsTheGameMakes) {
    host.serve(kActivity, "showMore", kActivitySig);
    host.serve(kAnalytics, "sendScreen", "(Ljava/lang/String;)V");
    HostBridge::findStaticMethod(kActivity, "showMore", kActivitySig)->call();
    HostBridge::findStaticMethod(kAnalytics, "sendScreen", "(Ljava/lang/String;)V")
        ->call({std::string("Tavolin_LevelScreen")});
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "host: com/elvora/tavolin/Tavolin.showMore ()Lcom/elvora/tavolin/Tavolin;",
                         "host: com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V \"Tavolin_LevelScreen\"",
                     }));
}

TEST_F(HostBridgeTest, ArgumentsThatDoNotFitTheSignatureSkipTheCall) {
    host.serve(kAnalytics, "setDispatchInterval", "(I)V");
    const auto method = HostBridge::findStaticMethod(kAnalytics, "setDispatchInterval", "(I)V");
    ASSERT_TRUE(method);
    // For one int parameter these are too few arguments, a string, a boolean and too many. The
    // boolean row shows that true is not quietly taken as 1.
    const std::vector<std::vector<HostArg>> wrong = {{}, {std::string("30")}, {true}, {std::int32_t{1}, std::int32_t{2}}};
    // A refused call still returns, with a void value, so the caller needs no separate error path.
    for (const auto& args : wrong) EXPECT_TRUE(method->call(args).isVoid());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(trace.empty());
    // Each refusal is logged separately, which makes four lines. The message is not limited to one
    // per method.
    EXPECT_EQ(log.countContaining("HostBridge: arguments do not match"), wrong.size());

    // The handle stays usable after refusals, and the same one now gets through.
    method->call({std::int32_t{30}});
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(HostBridgeTest, InstanceMethodOnAnObjectAStaticCallReturned) {
    // A handle with a class attached, which is what findMethod() goes by when it searches for
    // instance methods.
    const HostObject activity = host.createObject(kActivity);
    host.serve(kActivity, "getAd", kActivitySig, HostValue::makeObject(activity));
    host.serveInstance(kActivity, "adshow", "()V");
    // An object of a class that has no adshow, used below to show that the lookup depends on the
    // object's class.
    const HostObject stranger = host.createObject("com/elvora/tavolin/Other");

    const HostValue got = HostBridge::findStaticMethod(kActivity, "getAd", kActivitySig)->call();
    // Fatal on any other kind, since the next line reads the value as an object.
    ASSERT_EQ(got.kind(), HostValue::Kind::Object);
    const auto show = HostBridge::findMethod(got.object(), "adshow", "()V");
    ASSERT_TRUE(show);
    show->call();
    ASSERT_EQ(host.calls.size(), 2u);
    // Index 0 holds the static getAd call, so adshow is the second entry.
    EXPECT_EQ(host.calls[1].method, "adshow");
    EXPECT_EQ(host.calls[1].self, activity);
    EXPECT_EQ(trace.back(), "host: com/elvora/tavolin/Tavolin.adshow ()V");

    // Instance methods belong to the object's class, and are not static ones.
    EXPECT_FALSE(HostBridge::findMethod(stranger, "adshow", "()V"));
    // A default HostObject refers to no object, and looking up a method on it fails like any other
    // lookup.
    EXPECT_FALSE(HostBridge::findMethod(HostObject{}, "adshow", "()V"));
    EXPECT_FALSE(HostBridge::findStaticMethod(kActivity, "adshow", "()V"));
    // The last line comes from the static lookup just above: adshow is registered for this class,
    // though as an instance method.
    EXPECT_EQ(trace.back(), "host: missing com/elvora/tavolin/Tavolin.adshow ()V");
}

TEST_F(HostBridgeTest, ResultsFollowTheSignature) {
    host.serve(kActivity, "count", "()I", HostValue::makeInt(12));
    host.serve(kActivity, "ready", "()Z", HostValue::makeBool(true));
    host.serve(kActivity, "lang", "()Ljava/lang/String;", HostValue::makeString("10"));
    host.serve(kActivity, "quiet", "()V", HostValue::makeInt(5));  // a void method returns nothing

    EXPECT_EQ(HostBridge::findStaticMethod(kActivity, "count", "()I")->call().integer(), 12);
    EXPECT_TRUE(HostBridge::findStaticMethod(kActivity, "ready", "()Z")->call().boolean());
    EXPECT_EQ(HostBridge::findStaticMethod(kActivity, "lang", "()Ljava/lang/String;")->call().text(), "10");
    EXPECT_TRUE(HostBridge::findStaticMethod(kActivity, "quiet", "()V")->call().isVoid());
}

// The first host is still alive and still serves the method, so it is the change of backend alone
// that stops the call. The handle reports this with one log line.
TEST_F(HostBridgeTest, AMethodOutlivingItsBackendIsNotCalled) {
    host.serve(kActivity, "showMore", kActivitySig);
    const auto method = HostBridge::findStaticMethod(kActivity, "showMore", kActivitySig);
    ASSERT_TRUE(method);
    RecordingHost other;
    HostBridge::setBackend(&other);
    method->call();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(log.countContaining("HostBridge:"), 1u);
}

TEST(HostSignatureTest, ParsesWhatJniAccepts) {
    // For rows marked invalid the parameters and result are fillers that are not compared.
    struct Case {
        const char* text;
        bool valid;
        std::vector<HostType> parameters;
        HostType result;
    };
    const Case cases[] = {
        {"()V", true, {}, HostType::Void},
        {"(Ljava/lang/String;)V", true, {HostType::String}, HostType::Void},
        {"(ILjava/lang/String;)V", true, {HostType::Int, HostType::String}, HostType::Void},
        {"(Z)Lcom/elvora/tavolin/Tavolin;", true, {HostType::Bool}, HostType::Object},
        {"(J[IF)I", true, {HostType::Unsupported, HostType::Unsupported, HostType::Unsupported}, HostType::Int},
        {"", false, {}, HostType::Void},
        {"V", false, {}, HostType::Void},
        {"(V)V", false, {}, HostType::Void},
        {"(I", false, {}, HostType::Void},
        {"()", false, {}, HostType::Void},
        {"()VV", false, {}, HostType::Void},
        {"(L;)V", false, {}, HostType::Void},
        {"(Q)V", false, {}, HostType::Void},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = engine::parseHostSignature(c.text);
        // Fatal on a mismatch, so past this point parsed holds a value exactly when the row is
        // valid.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!parsed) continue;
        EXPECT_EQ(parsed->parameters, c.parameters);
        EXPECT_EQ(parsed->result, c.result);
    }
}

}  // namespace
