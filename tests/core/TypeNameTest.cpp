/*
 * Pins the text the two type-name helpers give for namespaced, global, unnamed-namespace and
 * template types, at run time and in a constant expression.
 */
#include "core/TypeName.h"

#include <gtest/gtest.h>

namespace Outer::Inner {
struct Manager {};
template <class T>
struct Box {};
}  // namespace Outer::Inner

struct GlobalThing {};

namespace {

struct Hidden {};

TEST(TypeName, QualifiedAndBareNames) {
    EXPECT_EQ(TypeName<Outer::Inner::Manager>(), "Outer::Inner::Manager");
    EXPECT_EQ(TypeNameWithoutNamespace<Outer::Inner::Manager>(), "Manager");
    EXPECT_EQ(TypeName<GlobalThing>(), "GlobalThing");
    EXPECT_EQ(TypeNameWithoutNamespace<GlobalThing>(), "GlobalThing");
    EXPECT_EQ(TypeNameWithoutNamespace<Hidden>(), "Hidden");
}

// Only the outer qualifier is dropped; cutting at the last "::" would leave "Manager>" instead.
TEST(TypeName, TemplateArgumentsKeepTheirNamespaces) {
    EXPECT_EQ(TypeNameWithoutNamespace<Outer::Inner::Box<Outer::Inner::Manager>>(),
              "Box<Outer::Inner::Manager>");
}

TEST(TypeName, UsableAtCompileTime) {
    // A wrong answer here stops the build.
    static_assert(TypeNameWithoutNamespace<Outer::Inner::Manager>() == "Manager");
}

}  // namespace
