/*
 * Follows widgets through the manager's two kinds of work: rebuilding queued content and sorting
 * when batching is marked dirty. Containers list their child widgets on Init, setters and tests
 * put widgets in the queue or raise the sorting flag, and a frame then runs the pass that handles
 * both. The tests set up either a finished manager with MakeManager or a tree between Begin and
 * Activate, when widgets must exist before initialisation. Stub widgets count their Init and
 * rebuild calls, and can run a callback during a rebuild to disturb the pass from inside.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapUIFixture.h"
#include "StubWidget.h"

namespace {

using MapUI::Container;

// Adds a shortcut for making stub widgets to the shared map fixture.
class WidgetTreeTest : public MapUITest {
protected:
    // Makes a child object and puts a stub on it. The stub is not initialised by this; that takes
    // a container or the manager.
    StubWidget* Stub(Orvel::GameObject* parent, const std::string& name, bool active = true) {
        return Child(parent, name, active)->AddComponent<StubWidget>();
    }
};

TEST_F(WidgetTreeTest, ShowingAndOnlyShowingRequestsASortingPass) {
    MakeManager();
    MapUI::MapImage* image = Image(world_, "icon");
    manager_->RootContainerAddChild(image);
    Frame();
    // The first frame uses up the request left by adding the image, so a flag seen later comes
    // from SetVisible.
    ASSERT_FALSE(manager_->_batchingDirty);

    image->SetVisible(true);
    EXPECT_FALSE(manager_->_batchingDirty) << "no change, no request";
    image->SetVisible(false);
    EXPECT_FALSE(image->gameObject()->activeSelf());
    EXPECT_FALSE(manager_->_batchingDirty) << "hiding never requests sorting";
    image->SetVisible(true);
    EXPECT_TRUE(image->gameObject()->activeSelf());
    EXPECT_TRUE(manager_->_batchingDirty);
    Frame();
    EXPECT_FALSE(manager_->_batchingDirty);
    EXPECT_EQ(image->RenderingOrder(), 301);
}

TEST_F(WidgetTreeTest, AWidgetQueuedDuringThePassIsRebuiltInThatPass) {
    MakeManager();
    StubWidget* first = Stub(world_, "first");
    StubWidget* second = Stub(world_, "second");
    // The callback adds to the queue while the pass is working through it, so the pass has to cope
    // with a queue that grows underneath it.
    first->onRebuild = [&] { manager_->AddContentDirtyUi(second); };
    manager_->AddContentDirtyUi(first);
    Frame();
    EXPECT_EQ(first->rebuilds, 1);
    EXPECT_EQ(second->rebuilds, 1);
    EXPECT_TRUE(manager_->_updateContents.empty());
}

TEST_F(WidgetTreeTest, AWidgetThatKeepsQueuingItselfWaitsForTheNextFrame) {
    MakeManager();
    StubWidget* restless = Stub(world_, "restless");
    StubWidget* calm = Stub(world_, "calm");
    restless->onRebuild = [&] { manager_->AddContentDirtyUi(restless); };
    manager_->AddContentDirtyUi(restless);
    manager_->AddContentDirtyUi(calm);
    Frame();
    // A pass takes up requeued widgets once. The widget is rebuilt, queues itself, is rebuilt
    // again, and its next request stays behind. Without such a limit this frame would never end.
    EXPECT_EQ(restless->rebuilds, 2);
    EXPECT_EQ(calm->rebuilds, 1);
    ASSERT_EQ(manager_->_updateContents.size(), 1u);
    Frame();
    // The leftover request starts the second frame and again gives two rebuilds, so the count goes
    // from 2 to 4. The calm widget is not touched again.
    EXPECT_EQ(restless->rebuilds, 4);
    EXPECT_EQ(calm->rebuilds, 1);
}

TEST_F(WidgetTreeTest, AnEmptyQueueWithASortingRequestOnlySorts) {
    MakeManager();
    StubWidget* stub = Stub(world_, "stub");
    manager_->RootContainerAddChild(stub);
    // Nothing is in the queue, so this shows that sorting does not depend on there being content
    // to rebuild.
    manager_->SetUiBatchingDirty();
    Frame();
    EXPECT_EQ(stub->rebuilds, 0);
    EXPECT_EQ(stub->RenderingOrder(), 301);
}

TEST_F(WidgetTreeTest, AfterClearNothingIsRebuiltOrSorted) {
    MakeManager();
    MapUI::MapImage* image = Image(world_, "icon");
    image->curSprite = SpriteOf(Atlas(), {0, 0, 8, 8});
    manager_->RootContainerAddChild(image);
    // Called before any frame has run, so the image has never been built or sorted, and the zeros
    // below can be told from results of an earlier pass.
    manager_->Clear();
    image->SetImageSize(20, 10);
    manager_->SetUiBatchingDirty();
    // The request and the sorting flag survive these frames: after Clear they are still accepted
    // but no longer acted on.
    Frames(3);
    EXPECT_TRUE(image->contentDirty()) << "setters still queue";
    EXPECT_EQ(manager_->_updateContents.size(), 1u);
    EXPECT_EQ(image->graphics->mesh()->vertexCount(), 0) << "rebuilt after Clear";
    EXPECT_TRUE(manager_->_batchingDirty);
    EXPECT_EQ(image->RenderingOrder(), 0) << "sorted after Clear";
}

TEST_F(WidgetTreeTest, InitListsChildrenInChildOrderDepthFirstAndOnlyOnce) {
    Begin();
    std::vector<std::string> inits;
    Orvel::GameObject* group = Child(world_, "group");
    auto* outer = group->AddComponent<Container>();
    StubWidget* a = Stub(group, "a");
    Orvel::GameObject* nested = Child(group, "nested");
    auto* inner = nested->AddComponent<Container>();
    StubWidget* x = Stub(nested, "x");
    StubWidget* y = Stub(nested, "y", false);
    StubWidget* b = Stub(group, "b");
    StubWidget* c = Stub(world_, "c");
    // The log has to be attached before Activate, because that is where the widgets are
    // initialised.
    for (StubWidget* s : {a, x, y, b, c}) s->initLog = &inits;
    Activate();

    // The nested container is finished before its next sibling, so x and y come before b. The stub
    // c lies outside the group and comes last.
    EXPECT_EQ(inits, (std::vector<std::string>{"a", "x", "y", "b", "c"}));
    // A container lists its direct children: a, the nested container and b. The stubs x and y
    // belong to the inner list.
    ASSERT_EQ(outer->_children.size(), 3u);
    EXPECT_EQ(outer->_children[0].Get(), a);
    EXPECT_EQ(outer->_children[1].Get(), inner);
    EXPECT_EQ(outer->_children[2].Get(), b);
    EXPECT_FALSE(y->Visible()) << "taken from the object's own active flag";

    // A tree reached a second time (its owner, then the world container).
    outer->Init();
    // Both calls reach a tree that is already initialised. The lists must not grow and the stubs
    // must not see a second Init.
    manager_->RootContainerAddChild(outer);
    EXPECT_EQ(outer->_children.size(), 3u);
    EXPECT_EQ(inner->_children.size(), 2u);
    EXPECT_EQ(a->inits, 1);
    EXPECT_EQ(x->inits, 1);
}

TEST_F(WidgetTreeTest, RootContainerAddChildInitialisesATreeWhoseImagesAppearNextPass) {
    MakeManager();
    Orvel::GameObject* entity = Child(world_, "entity");
    auto* visual = entity->AddComponent<Container>();
    MapUI::MapImage* icon = Image(entity, "icon");
    icon->curSprite = SpriteOf(Atlas(), {0, 0, 16, 8});
    manager_->RootContainerAddChild(visual);
    ASSERT_EQ(worldContainer_->_children.size(), 1u);
    EXPECT_EQ(worldContainer_->_children[0].Get(), visual);
    // Adding the tree initialises the icon and marks it dirty, but the mesh is filled in the next
    // frame, when a plain sprite gives one quad of four vertices.
    EXPECT_TRUE(icon->contentDirty());
    Frame();
    EXPECT_FALSE(icon->contentDirty());
    EXPECT_EQ(icon->graphics->mesh()->vertexCount(), 4);
}

TEST_F(WidgetTreeTest, RootContainerAddChildWithoutWorldContainerIsASetUpError) {
    MakeManager();
    manager_->worldUiContainer = nullptr;
    StubWidget* stub = Stub(world_, "stub");
    EXPECT_THROW(manager_->RootContainerAddChild(stub), std::logic_error);
    // The missing container is noticed before the widget is initialised, so a failed call leaves
    // the widget untouched.
    EXPECT_EQ(stub->inits, 0);
}

TEST_F(WidgetTreeTest, DestroyedWidgetsAreSkippedInTheQueueAndInChildLists) {
    MakeManager();
    Orvel::GameObject* group = Child(world_, "group");
    auto* container = group->AddComponent<Container>();
    StubWidget* gone = Stub(group, "gone");
    StubWidget* kept = Stub(group, "kept");
    manager_->RootContainerAddChild(container);
    manager_->AddContentDirtyUi(gone);
    manager_->AddContentDirtyUi(kept);
    // At this point both the queue and the container's child list still refer to the destroyed
    // widget.
    Orvel::Object::DestroyImmediate(gone->gameObject());
    Frame();  // the memory goes at the end of this frame
    manager_->AddContentDirtyUi(kept);
    manager_->SetUiBatchingDirty();
    Frame();
    EXPECT_EQ(kept->rebuilds, 2);
    // This is the number a lone widget gets in the tests above, although the destroyed sibling
    // came first in the child list.
    EXPECT_EQ(kept->RenderingOrder(), 301);
    // Both calls walk the child list, so they too have to step over the entry of the destroyed
    // widget.
    container->SetChildAlpha(0.5f);
    container->SetChildWidgetBoundDirty();
    EXPECT_EQ(manager_->_descendants.size(), 1u);
}

TEST_F(WidgetTreeTest, AFailingRebuildIsLoggedAndThePassGoesOn) {
    MakeManager();
    StubWidget* broken = Stub(world_, "broken");
    StubWidget* next = Stub(world_, "next");
    // The exception must be caught for each widget separately, or the next one in the queue would
    // miss its rebuild.
    broken->onRebuild = [] { throw std::runtime_error("no mesh today"); };
    manager_->AddContentDirtyUi(broken);
    manager_->AddContentDirtyUi(next);
    Frame();
    EXPECT_EQ(next->rebuilds, 1);
    // The failed widget is dropped from the queue as well, so it does not fail again in every
    // frame.
    EXPECT_TRUE(manager_->_updateContents.empty());
    EXPECT_TRUE(log.HasError("MapUI: rebuilding 'broken' failed: no mesh today"));
}

TEST_F(WidgetTreeTest, AChildWithoutWidgetIsReportedAndLeftOut) {
    Begin();
    Orvel::GameObject* group = Child(world_, "group");
    auto* container = group->AddComponent<Container>();
    Child(group, "plain");
    StubWidget* after = Stub(group, "after");
    Activate();
    // The object without a widget takes up no slot, so positions in the widget list can differ
    // from positions among the child objects: the second child is entry 0.
    ASSERT_EQ(container->_children.size(), 1u);
    EXPECT_EQ(container->_children[0].Get(), after);
    EXPECT_TRUE(log.HasError("'plain' under container 'group' has no widget"));
}

TEST_F(WidgetTreeTest, TheFrameDriverRunsThePassOnlyWithALiveManager) {
    MakeManager();
    StubWidget* stub = Stub(world_, "stub");
    manager_->AddContentDirtyUi(stub);
    Frame();
    EXPECT_EQ(stub->rebuilds, 1);
    EXPECT_EQ(MapUI::MapUIManager::_manager.Get(), manager_);
    // Destroys the manager component alone. The static reference must then read as null, since the
    // frame driver keeps running and looks at it every frame.
    Orvel::Object::DestroyImmediate(manager_);
    EXPECT_TRUE(MapUI::MapUIManager::_manager.IsNull());
    Frame();  // the driver finds no manager
}

}  // namespace
