/*
 * Keeps a pretend asset-pack store in one mutex-guarded Store shared by the platform methods and
 * the settings. A platform method opens a MethodCall, which takes the lock, checks the thread,
 * records the call and throws if a failure is set; only then does its body run. Nothing runs in
 * the background: a fetch notes its starting Moment, and Advance compares that with the clock when
 * a pack is looked up. Settings take the lock directly, so they are neither recorded nor made to
 * fail. Methods() wraps the platform methods for calls by name.
 */
#include "platform/PlayAssetDeliveryUtils.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>

#include "engine/MainThread.h"
#include "engine/Time.h"

namespace Platform {

namespace {

using PackStatus = PlayAssetDeliveryUtils::PackStatus;
using Delivery = PlayAssetDeliveryUtils::Delivery;

// When something started, on the engine's clocks.
struct Moment {
    int32_t frame = 0;
    float time = 0;

    static Moment Now() { return {Orvel::Time::frameCount(), Orvel::Time::unscaledTime()}; }
};

// One offered pack. The folder is kept in every status, so Location has to test for Completed
// before giving it out; fetched matters only while the status is Downloading.
struct Pack {
    std::string folder;
    Delivery delivery;
    PackStatus status = PackStatus::NotInstalled;
    int32_t errorCode = 0;
    Moment fetched;
};

// Holds the pack's name rather than its state, so the answer shows the pack as it is when read.
// readyFrame is 64-bit so that adding the delay cannot overflow.
struct Query {
    std::string pack;
    int64_t readyFrame = 0;
};

// The mutex is not recursive: code holding it, including a live MethodCall, must not enter another
// platform method or setting. Queries stay until a reset, keyed by request id.
struct Store {
    std::mutex mutex;
    std::map<std::string, Pack, std::less<>> packs;
    std::map<int32_t, Query> queries;
    int32_t answerDelay = 1;
    std::map<std::string, std::string, std::less<>> failures;
    std::vector<PlayAssetDeliveryUtils::Call> calls;
    bool listener = false;
    int32_t confirmations = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Deliveries are not driven: whoever looks at a pack brings it up to date.
void Advance(Pack& pack) {
    if (pack.status != PackStatus::Downloading) return;
    const Moment now = Moment::Now();
    const int64_t frames = int64_t{now.frame} - pack.fetched.frame;
    // Both limits must have passed. With frames = 3 and a fetch at frame 10, frame 12 gives 2 and
    // still waits; frame 13 gives 3 and ends the delivery if the seconds are up too.
    if (frames < pack.delivery.frames || now.time - pack.fetched.time < pack.delivery.seconds)
        return;
    // The outcome rests on whether an error code is present, not on its value: a code of 0 still
    // ends as Failed.
    pack.errorCode = pack.delivery.errorCode.value_or(0);
    pack.status = pack.delivery.errorCode ? PackStatus::Failed : PackStatus::Completed;
}

// The platform answers on the main thread only. A call from another thread
// is the caller's fault, which debug builds stop at once rather than let the
// store's lock hide it. In a test that never ran the engine, the first
// thread to look at the engine's clock is its main thread.
void RequireMainThread(const char* method) {
#ifndef NDEBUG
    static_cast<void>(Orvel::Time::frameCount());
    if (Orvel::MainThread::IsMainThread()) return;
    std::fprintf(stderr, "PlayAssetDeliveryUtils.%s called off the main thread\n", method);
    std::abort();
#else
    static_cast<void>(method);
#endif
}

// The store as one platform method sees it: the call recorded, and the
// failure set for the method thrown, under the store's lock.
class MethodCall {
public:
    // lock_ is initialised from store_, so the members must keep their declared order. When the
    // body throws, lock_ is already built and is released again.
    explicit MethodCall(const char* method, std::vector<std::string> args = {})
        : store_(TheStore()), lock_(store_.mutex) {
        RequireMainThread(method);
        // Recorded before the failure check, so Calls() also lists calls that threw.
        store_.calls.push_back({method, std::move(args)});
        if (auto failure = store_.failures.find(method); failure != store_.failures.end())
            throw JavaException(failure->second);
    }

    Store* operator->() const { return &store_; }

    // The pack as it is now, its delivery brought up to date; nullptr when
    // the store does not offer it.
    Pack* Find(const std::string& name) const {
        const auto found = store_.packs.find(name);
        if (found == store_.packs.end()) return nullptr;
        Advance(found->second);
        return &found->second;
    }

private:
    Store& store_;
    std::lock_guard<std::mutex> lock_;
};

// Shared by fetch and fetchdirectly. An unknown pack is ignored, a finished or running delivery is
// left alone, and a failed, canceled or not installed pack starts afresh with its clock reset.
void StartDelivery(const MethodCall& call, const std::string& name) {
    Pack* pack = call.Find(name);
    if (!pack || pack->status == PackStatus::Completed || pack->status == PackStatus::Downloading)
        return;
    pack->status = PackStatus::Downloading;
    pack->errorCode = 0;
    pack->fetched = Moment::Now();
}

// Empty text stands for not on the device, which is also what a pack offered with an empty folder
// gives.
std::string Location(const MethodCall& call, const std::string& name) {
    const Pack* pack = call.Find(name);
    return pack && pack->status == PackStatus::Completed ? pack->folder : std::string();
}

void AppendJsonText(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The unsigned comparison keeps bytes from 0x80 up out of this branch where char is
            // signed. The escape needs 7 of the 8 bytes, terminator included.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// A null pack is answered as UNKNOWN with error code -2, so a query about a pack the store does
// not offer still gets a well-formed answer.
std::string StateAnswer(const std::string& name, const Pack* pack) {
    std::string answer = "{\"name\":";
    AppendJsonText(answer, name);
    answer += ",\"status\":\"";
    answer += PlayAssetDeliveryUtils::StatusName(pack ? pack->status : PackStatus::Unknown);
    answer += "\",\"errorCode\":";
    answer += std::to_string(pack ? pack->errorCode : PlayAssetDeliveryUtils::kPackUnavailable);
    answer += '}';
    return answer;
}

}  // namespace

void PlayAssetDeliveryUtils::registerListener() {
    MethodCall call("registerListener");
    call->listener = true;
}

void PlayAssetDeliveryUtils::unregisterListener() {
    MethodCall call("unregisterListener");
    call->listener = false;
}

void PlayAssetDeliveryUtils::fetch(const std::string& assetPackName) {
    MethodCall call("fetch", {assetPackName});
    StartDelivery(call, assetPackName);
}

void PlayAssetDeliveryUtils::fetchdirectly(const std::string& assetPackName) {
    MethodCall call("fetchdirectly", {assetPackName});
    StartDelivery(call, assetPackName);
}

// Find settles the delivery first, so one whose time is already up ends as Completed or Failed and
// is not canceled.
void PlayAssetDeliveryUtils::cancel(const std::string& assetPackName) {
    MethodCall call("cancel", {assetPackName});
    Pack* pack = call.Find(assetPackName);
    if (pack && pack->status == PackStatus::Downloading) pack->status = PackStatus::Canceled;
}

// The entry stays on offer with its folder and delivery, so a later fetch can bring the pack back.
// Running, failed and canceled packs are left as they are.
void PlayAssetDeliveryUtils::remove(const std::string& assetPackName) {
    MethodCall call("remove", {assetPackName});
    Pack* pack = call.Find(assetPackName);
    if (pack && pack->status == PackStatus::Completed) pack->status = PackStatus::NotInstalled;
}

void PlayAssetDeliveryUtils::getPackStates(const std::string& assetPackName, int32_t requestId) {
    MethodCall call("getPackStates", {assetPackName, std::to_string(requestId)});
    const int64_t ready = int64_t{Orvel::Time::frameCount()} + call->answerDelay;
    // Asking again under the same id replaces the earlier query and restarts its wait.
    call->queries.insert_or_assign(requestId, Query{assetPackName, ready});
}

std::string PlayAssetDeliveryUtils::getAbsoluteAssetPath(const std::string& assetPackName,
                                                         const std::string& assetPath) {
    MethodCall call("getAbsoluteAssetPath", {assetPackName, assetPath});
    const std::string folder = Location(call, assetPackName);
    return folder.empty() ? folder : folder + "/" + assetPath;
}

std::string PlayAssetDeliveryUtils::getPackLocation(const std::string& assetPackName) {
    MethodCall call("getPackLocation", {assetPackName});
    return Location(call, assetPackName);
}

void PlayAssetDeliveryUtils::showCellularDataConfirmation() {
    MethodCall call("showCellularDataConfirmation");
    ++call->confirmations;
}

bool PlayAssetDeliveryUtils::isAssetPackDownloaded(const std::string& assetPackName) {
    MethodCall call("isAssetPackDownloaded", {assetPackName});
    return !Location(call, assetPackName).empty();
}

// Reading does not use up the query: the same id can be read again and reports the pack's status
// at that moment. With the default delay of 1, a query from frame 20 answers from frame 21.
std::string PlayAssetDeliveryUtils::getPackStatesRequestResult(int32_t requestId) {
    MethodCall call("getPackStatesRequestResult", {std::to_string(requestId)});
    const auto query = call->queries.find(requestId);
    if (query == call->queries.end() || Orvel::Time::frameCount() < query->second.readyFrame)
        return {};
    return StateAnswer(query->second.pack, call.Find(query->second.pack));
}

// Replaces any earlier pack of that name whole, so a running delivery or an installed state is
// lost.
void PlayAssetDeliveryUtils::OfferPack(const std::string& name, std::string folder,
                                       Delivery delivery) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Pack pack;
    pack.folder = std::move(folder);
    pack.delivery = delivery;
    store.packs.insert_or_assign(name, std::move(pack));
}

// The delivery keeps its defaults, which matter once the pack is removed and fetched again: it
// then takes one frame.
void PlayAssetDeliveryUtils::InstallPack(const std::string& name, std::string folder) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Pack pack;
    pack.folder = std::move(folder);
    pack.status = PackStatus::Completed;
    store.packs.insert_or_assign(name, std::move(pack));
}

PlayAssetDeliveryUtils::PackStatus PlayAssetDeliveryUtils::Status(const std::string& name) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const auto found = store.packs.find(name);
    if (found == store.packs.end()) return PackStatus::Unknown;
    Advance(found->second);
    return found->second.status;
}

// Applies to queries asked from now on; earlier ones keep the ready frame they were given.
// Negative delays count as 0.
void PlayAssetDeliveryUtils::SetStateAnswerDelay(int32_t frames) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.answerDelay = frames < 0 ? 0 : frames;
}

// The method name must match the text a MethodCall is opened with, such as "fetch"; other names
// are stored without effect.
void PlayAssetDeliveryUtils::SetMethodFailure(const std::string& method,
                                              std::optional<std::string> message) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (message)
        store.failures.insert_or_assign(method, std::move(*message));
    else
        store.failures.erase(method);
}

std::vector<PlayAssetDeliveryUtils::Call> PlayAssetDeliveryUtils::Calls() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.calls;
}

bool PlayAssetDeliveryUtils::IsListenerRegistered() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.listener;
}

int32_t PlayAssetDeliveryUtils::CellularConfirmationsShown() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.confirmations;
}

// These values must stay in step with Store's initialisers, or a reset store would differ from a
// new one.
void PlayAssetDeliveryUtils::ResetForTests() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.packs.clear();
    store.queries.clear();
    store.answerDelay = 1;
    store.failures.clear();
    store.calls.clear();
    store.listener = false;
    store.confirmations = 0;
}

const char* PlayAssetDeliveryUtils::StatusName(PackStatus status) {
    switch (status) {
        case PackStatus::Downloading:
            return "DOWNLOADING";
        case PackStatus::Completed:
            return "COMPLETED";
        case PackStatus::Failed:
            return "FAILED";
        case PackStatus::Canceled:
            return "CANCELED";
        case PackStatus::NotInstalled:
            return "NOT_INSTALLED";
        case PackStatus::Unknown:
            break;
    }
    return "UNKNOWN";
}

// Each entry unpacks its arguments to the C++ types of the method it forwards to, and that method
// opens the MethodCall. Methods without a result return an empty JavaValue. A new platform method
// needs an entry here to be callable by name.
AndroidJavaClass::Methods PlayAssetDeliveryUtils::Methods() {
    using Args = std::span<const JavaValue>;
    return {
        {"registerListener",
         [](Args args) -> JavaValue {
             JavaArguments<>(args, "registerListener");
             registerListener();
             return {};
         }},
        {"unregisterListener",
         [](Args args) -> JavaValue {
             JavaArguments<>(args, "unregisterListener");
             unregisterListener();
             return {};
         }},
        {"fetch",
         [](Args args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "fetch");
             fetch(name);
             return {};
         }},
        {"fetchdirectly",
         [](Args args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "fetchdirectly");
             fetchdirectly(name);
             return {};
         }},
        {"cancel",
         [](Args args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "cancel");
             cancel(name);
             return {};
         }},
        {"remove",
         [](Args args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "remove");
             remove(name);
             return {};
         }},
        {"getPackStates",
         [](Args args) -> JavaValue {
             auto [name, id] = JavaArguments<std::string, int32_t>(args, "getPackStates");
             getPackStates(name, id);
             return {};
         }},
        {"getAbsoluteAssetPath",
         [](Args args) -> JavaValue {
             auto [name, path] =
                 JavaArguments<std::string, std::string>(args, "getAbsoluteAssetPath");
             return getAbsoluteAssetPath(name, path);
         }},
        {"getPackLocation",
         [](Args args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "getPackLocation");
             return getPackLocation(name);
         }},
        {"showCellularDataConfirmation",
         [](Args args) -> JavaValue {
             JavaArguments<>(args, "showCellularDataConfirmation");
             showCellularDataConfirmation();
             return {};
         }},
        {"isAssetPackDownloaded",
         [](Args args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "isAssetPackDownloaded");
             return isAssetPackDownloaded(name);
         }},
        {"getPackStatesRequestResult",
         [](Args args) -> JavaValue {
             auto [id] = JavaArguments<int32_t>(args, "getPackStatesRequestResult");
             return getPackStatesRequestResult(id);
         }},
    };
}

}  // namespace Platform
