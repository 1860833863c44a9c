/*
 * Keeps a process-wide table from class names to sets of callable methods and dispatches calls
 * through handles. A handle looks its class up once, in the constructor, and from then on shares
 * ownership of the entry, so Invoke needs neither the table nor its lock. Failures of lookup,
 * argument count or result type become a JavaException whose text starts with a Java exception
 * name.
 */
#include "platform/AndroidJavaClass.h"

#include <mutex>

#include "platform/AndroidUtils.h"

namespace Platform {

// Not changed once registered: handles on several threads may read the same entry without locking.
struct AndroidJavaClass::Entry {
    std::string name;
    Methods methods;
};

namespace {

using Entries = std::map<std::string, std::shared_ptr<const AndroidJavaClass::Entry>, std::less<>>;

// The application's own plugin classes ship with it: they are there before
// anyone registers or asks for a class.
struct Registry {
    Registry() {
        for (auto& [name, methods] : ApplicationPluginClasses())
            classes.emplace(name, std::make_shared<AndroidJavaClass::Entry>(
                                      AndroidJavaClass::Entry{name, std::move(methods)}));
    }

    // Guards the map only, not the entries it points to.
    std::mutex mutex;
    Entries classes;
};

Registry& TheRegistry() {
    // Built on first use, so code running during static initialization can already register
    // classes.
    static Registry registry;
    return registry;
}

}  // namespace

std::string_view JavaTypeName(const JavaValue& value) {
    // The order must follow the alternatives of JavaValue, because the variant's index selects the
    // name: an int32_t has index 2 and gives "int".
    static constexpr std::array<std::string_view, std::variant_size_v<JavaValue>> names{
        "void", "boolean", "int", "long", "float", "double", "String", "object"};
    return names[value.index()];
}

void CheckJavaArgumentCount(std::span<const JavaValue> args, std::size_t count,
                            std::string_view method) {
    if (args.size() == count) return;
    throw JavaException("java.lang.IllegalArgumentException: " + std::string(method) + " takes " +
                        std::to_string(count) + " arguments, got " + std::to_string(args.size()));
}

void AndroidJavaClass::Register(const std::string& className, Methods methods) {
    auto entry = std::make_shared<Entry>(Entry{className, std::move(methods)});
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Existing handles keep the entry they hold; the new one is seen by handles constructed
    // afterwards.
    registry.classes.insert_or_assign(className, std::move(entry));
}

void AndroidJavaClass::Unregister(const std::string& className) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.classes.erase(className);
}

AndroidJavaClass::AndroidJavaClass(const std::string& className) {
    Registry& registry = TheRegistry();
    {
        std::lock_guard lock(registry.mutex);
        if (auto found = registry.classes.find(className); found != registry.classes.end())
            entry_ = found->second;
    }
    if (!entry_) throw JavaException("java.lang.ClassNotFoundException: " + className);
}

const std::string& AndroidJavaClass::ClassName() const {
    return entry_->name;
}

JavaValue AndroidJavaClass::Invoke(std::string_view method, std::span<const JavaValue> args) const {
    const auto found = entry_->methods.find(method);
    // An empty std::function counts as a missing method; calling it would throw
    // std::bad_function_call instead.
    if (found == entry_->methods.end() || !found->second)
        throw JavaException("java.lang.NoSuchMethodError: no static method \"" +
                            std::string(method) + "\" in class " + entry_->name);
    // No registry lock is held here, so a method may itself register classes or make handles.
    return found->second(args);
}

void AndroidJavaClass::ThrowBadResult(std::string_view method, const JavaValue& result,
                                      std::string_view expected) const {
    throw JavaException("java.lang.ClassCastException: " + entry_->name + "." +
                        std::string(method) + " returned " + std::string(JavaTypeName(result)) +
                        ", not " + std::string(expected));
}

}  // namespace Platform
