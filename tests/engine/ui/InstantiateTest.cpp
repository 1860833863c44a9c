/*
 * Checks that Instantiate copies an object with its children, components and field values, places
 * the copy under a chosen parent and refuses null or destroyed inputs. Field values travel by
 * name: a component writes them out, and its new counterpart reads them back before Awake.
 * References to things inside the copied tree are turned to their counterparts in the copy, while
 * others are kept. MakeTemplate builds the tree that several tests copy; the placement tests
 * compare keeping the world position with keeping the local values.
 */
#include <stdexcept>
#include <string>

#include "../EngineFixture.h"
#include "RectFixture.h"
#include "engine/Behaviour.h"
#include "engine/ComponentFactory.h"
#include "engine/render/Camera.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace Orvel;
using namespace RectTest;

namespace {

// Fields of every kind, references included.
class Linker : public Behaviour {
public:
    // Runs on the new component. The names must match those in WriteFields, or a value written
    // there does not arrive here.
    void ApplyFields(const ComponentFields& f) {
        label = f.GetString("label");
        weight = f.GetFloat("weight");
        count = f.GetInt("count");
        flag = f.GetBool("flag");
        offset = f.GetVector3("offset");
        target = f.GetObject("target");
        element = f.GetComponent<LayoutElement>("element");
    }
    // Runs on the component being copied. A member left out here, as awokeWithLabel is, does not
    // travel to the copy.
    void WriteFields(ComponentFieldsWriter& w) const {
        w.SetString("label", label);
        w.SetFloat("weight", weight);
        w.SetInt("count", count);
        w.SetBool("flag", flag);
        w.SetVector3("offset", offset);
        w.SetReference("target", target);
        w.SetReference("element", element);
    }
    // Records the label as it stands at this moment. The template's linker wakes before its label
    // is set, so "hello" in the copy can come only from the copy's own Awake running after its
    // fields were filled.
    void Awake() override { awokeWithLabel = label; }

    std::string label;
    float weight = 0;
    int32_t count = 0;
    bool flag = false;
    Vector3 offset;
    GameObject* target = nullptr;
    LayoutElement* element = nullptr;
    std::string awokeWithLabel;
};

// Not known to the component factory.
class Unlisted : public Behaviour {};

class InstantiateTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Without this the linker would be dropped from the copies, as Unlisted is.
        ComponentFactory::Register<Linker>("TestLinker");
    }

    // item (RectTransform, LayoutElement, Linker) with children "label"
    // (LayoutElement, inactive) and "icon"; the linker points at the label,
    // the label's element and an object outside.
    GameObject* MakeTemplate(Transform* parent) {
        RectTransform* item = MakeRect("item", parent, {120, 30});
        // Stretches the item along its parent's top edge with the pivot at the top left. The 120
        // given as its size is therefore added to the parent's width, and {4, -6} is measured from
        // the parent's top left corner.
        item->SetAnchorMin({0, 1});
        item->SetAnchorMax({1, 1});
        item->SetPivot({0, 1});
        item->SetAnchoredPosition({4, -6});
        GameObject* obj = item->gameObject();
        obj->SetLayer(5);
        obj->SetTag("Template");
        auto* element = obj->AddComponent<LayoutElement>();
        element->SetPreferredHeight(42);
        element->SetLayoutPriority(3);
        RectTransform* label = MakeRect("label", item, {50, 20});
        auto* labelElement = label->gameObject()->AddComponent<LayoutElement>();
        labelElement->SetMinWidth(9);
        // An inactive child would be lost by a copy that visits active objects alone.
        label->gameObject()->SetActive(false);
        MakeRect("icon", item, {16, 16})->SetLocalScale({2, 2, 1});
        outside = GameObject::Create("outside");
        auto* linker = obj->AddComponent<Linker>();
        linker->label = "hello";
        linker->weight = 2.5f;
        linker->count = -7;
        linker->flag = true;
        linker->offset = {1, 2, 3};
        // One reference leads out of the tree and the next leads into it, the two cases a copy has
        // to treat differently.
        linker->target = outside;
        linker->element = labelElement;
        return obj;
    }

    GameObject* outside = nullptr;
};

}  // namespace

TEST_F(InstantiateTest, CopiesTheTreeWithEveryComponentAndField) {
    RectTransform* list = MakeRect("list", nullptr, {300, 400});
    GameObject* original = MakeTemplate(list);
    // As large as list, so the stretched item gets the same width under either parent.
    RectTransform* other = MakeRect("other", nullptr, {300, 400});

    GameObject* copy = GameObject::Instantiate(original, other, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->GetName(), "item");
    EXPECT_EQ(copy->transform()->parent(), other);
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->tag(), "Template");
    ASSERT_EQ(copy->transform()->childCount(), 2);
    Transform* label = copy->transform()->GetChild(0);
    EXPECT_EQ(label->GetName(), "label");
    EXPECT_FALSE(label->gameObject()->activeSelf());
    EXPECT_EQ(copy->transform()->GetChild(1)->GetName(), "icon");
    ExpectVec3(copy->transform()->GetChild(1)->localScale(), {2, 2, 1});

    auto* rect = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(rect, nullptr);
    ExpectVec2(rect->anchorMin(), {0, 1});
    ExpectVec2(rect->anchorMax(), {1, 1});
    ExpectVec2(rect->pivot(), {0, 1});
    ExpectVec2(rect->anchoredPosition(), {4, -6});
    ExpectVec2(rect->sizeDelta(), {120, 30});
    // The width is the parent's 300 plus 120 and the height is 30. With the pivot at the top left,
    // the rect starts at x = 0 and hangs down to y = -30.
    ExpectRect(rect->rect(), {0, -30, 420, 30});

    auto* element = copy->GetComponent<LayoutElement>();
    ASSERT_NE(element, nullptr);
    EXPECT_FLOAT_EQ(element->preferredHeight(), 42);
    // The template leaves this unset, so the copy has to show the unset value -1 and not 0.
    EXPECT_FLOAT_EQ(element->minWidth(), -1);
    EXPECT_EQ(element->layoutPriority(), 3);

    auto* linker = copy->GetComponent<Linker>();
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->label, "hello");
    EXPECT_EQ(linker->awokeWithLabel, "hello") << "fields are in place before Awake";
    EXPECT_FLOAT_EQ(linker->weight, 2.5f);
    EXPECT_EQ(linker->count, -7);
    EXPECT_TRUE(linker->flag);
    ExpectVec3(linker->offset, {1, 2, 3});
    EXPECT_EQ(linker->target, outside) << "a reference outside the copy is kept";
    auto* labelElement = label->gameObject()->GetComponent<LayoutElement>();
    EXPECT_EQ(linker->element, labelElement) << "a reference inside points to the copy";
    EXPECT_FLOAT_EQ(labelElement->minWidth(), 9);

    // The original is untouched.
    EXPECT_EQ(original->transform()->parent(), list);
    // Turning the copy's reference to its own label must leave the original's pointing at the
    // original label.
    EXPECT_EQ(original->GetComponent<Linker>()->element,
              original->transform()->GetChild(0)->gameObject()->GetComponent<LayoutElement>());
}

TEST_F(InstantiateTest, KeepsTheWorldPlacementOrTheLocalValues) {
    GameObject* from = GameObject::Create("from");
    from->transform()->SetLocalPosition({10, 0, 0});
    from->transform()->SetLocalScale({2, 2, 2});
    GameObject* original = GameObject::Create("original");
    original->transform()->SetParent(from->transform(), false);
    original->transform()->SetLocalPosition({1, 2, 3});
    GameObject* to = GameObject::Create("to");
    to->transform()->SetLocalPosition({0, 5, 0});

    GameObject* stays = GameObject::Instantiate(original, to->transform(), true);
    // The original's world position is 10 + 2 * 1 = 12, then 2 * 2 = 4 and 2 * 3 = 6. The copy
    // keeps it, and its scale of 2, although the new parent is unscaled and stands elsewhere.
    ExpectVec3(stays->transform()->position(), {12, 4, 6});
    ExpectVec3(stays->transform()->lossyScale(), {2, 2, 2});
    GameObject* local = GameObject::Instantiate(original, to->transform(), false);
    ExpectVec3(local->transform()->localPosition(), {1, 2, 3});
    // The local {1, 2, 3} under a parent at {0, 5, 0} gives {1, 7, 3}; the old parent's offset and
    // scale no longer count.
    ExpectVec3(local->transform()->position(), {1, 7, 3});
    GameObject* atRoot = GameObject::Instantiate(original);
    EXPECT_EQ(atRoot->transform()->parent(), nullptr);
    // With no parent given the local values are kept, so the copy lands at {1, 2, 3} and not at
    // the original's world position {12, 4, 6}.
    ExpectVec3(atRoot->transform()->position(), {1, 2, 3});
}

TEST_F(InstantiateTest, RectTransformsKeepTheirWorldCornersOrTheirAnchoredValues) {
    RectTransform* list = MakeRect("list", nullptr, {300, 400});
    GameObject* original = MakeTemplate(list);
    RectTransform* other = MakeRect("other", nullptr, {300, 400});
    // Both parents have the same size and differ in place alone, so any change in the corners
    // comes from this offset.
    other->SetLocalPosition({1000, 0, 0});
    Vector3 want[4];
    original->GetComponent<RectTransform>()->GetWorldCorners(want);

    auto* stays = GameObject::Instantiate(original, other, true)->GetComponent<RectTransform>();
    Vector3 got[4];
    stays->GetWorldCorners(got);
    for (int i = 0; i < 4; ++i) ExpectVec3(got[i], want[i]);
    // The new parent lies 1000 further right, so staying in place takes an anchored x of 4 - 1000
    // = -996.
    ExpectVec2(stays->anchoredPosition(), {-996, -6});

    auto* local = GameObject::Instantiate(original, other, false)->GetComponent<RectTransform>();
    local->GetWorldCorners(got);
    // With the anchored values kept, the corners move along with the parent by its 1000.
    for (int i = 0; i < 4; ++i) ExpectVec3(got[i], want[i] + Vector3{1000, 0, 0});
}

TEST_F(InstantiateTest, ACopyOfAComponentAnswersTheCopysComponent) {
    GameObject* original = MakeTemplate(nullptr);
    const auto* element = original->GetComponent<LayoutElement>();
    // Copies the whole object that owns the component and returns the matching component on the
    // new object, so the caller need not look it up.
    LayoutElement* copied = GameObject::Instantiate(element);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, element);
    EXPECT_NE(copied->gameObject(), original);
    EXPECT_FLOAT_EQ(copied->preferredHeight(), 42);
}

TEST_F(InstantiateTest, ACopiedCameraKeepsItsProjection) {
    auto* original = GameObject::Create("eye")->AddComponent<Camera>();
    original->SetFieldOfView(35);
    original->SetNearClipPlane(0.5f);
    original->SetFarClipPlane(800);
    // An orthographic camera does not use its field of view, yet the copy has to carry both, or
    // switching the projection back later would give a different picture.
    original->SetOrthographic(true);
    original->SetOrthographicSize(12);
    Camera* copied = GameObject::Instantiate(original);
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->fieldOfView(), 35);
    EXPECT_FLOAT_EQ(copied->nearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(copied->farClipPlane(), 800);
    EXPECT_TRUE(copied->orthographic());
    EXPECT_FLOAT_EQ(copied->orthographicSize(), 12);
}

TEST_F(InstantiateTest, CopiedLayoutsLayOutLikeTheOriginal) {
    RectTransform* list = MakeRect("list", nullptr, {200, 300});
    auto* column = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->SetSpacing(3);
    // With expansion on, the spare height would be shared among the rows and would blur the
    // preferred heights set below.
    column->SetChildForceExpandHeight(false);
    // Four different values, so a copy that swapped two sides would fail the comparison.
    column->SetPadding({1, 2, 3, 4});
    column->SetChildAlignment(TextAnchor::LowerCenter);
    for (float h : {10.0f, 20.0f})
        MakeRect("row", list, {5, 5})
            ->gameObject()
            ->AddComponent<LayoutElement>()
            ->SetPreferredHeight(h);
    GameObject* copy = GameObject::Instantiate(list->gameObject());
    auto* copiedColumn = copy->GetComponent<VerticalLayoutGroup>();
    ASSERT_NE(copiedColumn, nullptr);
    EXPECT_FLOAT_EQ(copiedColumn->spacing(), 3);
    EXPECT_FALSE(copiedColumn->childForceExpandHeight());
    EXPECT_EQ(copiedColumn->padding(), (RectOffset{1, 2, 3, 4}));
    EXPECT_EQ(copiedColumn->childAlignment(), TextAnchor::LowerCenter);
    Engine::RunFrame(0.1f);
    auto* a = dynamic_cast<RectTransform*>(list->GetChild(1));
    auto* b = dynamic_cast<RectTransform*>(copy->transform()->GetChild(1));
    // The second row is compared because its place depends on the first row's height, the spacing,
    // the padding and the alignment together. The original serves as the yardstick, so no layout
    // numbers are repeated here.
    ExpectVec2(b->anchoredPosition(), a->anchoredPosition());
    ExpectVec2(b->rect().size(), a->rect().size());
}

TEST_F(InstantiateTest, UnknownComponentsAreLeftOutAndBadInputsRefused) {
    GameObject* original = GameObject::Create("original");
    original->AddComponent<Unlisted>();
    // The copy goes ahead without the component, and a warning in the log is the one sign of the
    // loss.
    GameObject* copy = GameObject::Instantiate(original);
    EXPECT_EQ(copy->GetComponent<Unlisted>(), nullptr);
    bool warned = false;
    // Looks for one matching warning anywhere in the log, so other entries do not disturb the
    // check.
    for (const auto& e : log.entries())
        warned = warned ||
                 (e.type == LogType::Warning && e.message.find("cannot make") != std::string::npos);
    EXPECT_TRUE(warned);

    EXPECT_THROW(GameObject::Instantiate(static_cast<GameObject*>(nullptr)), std::invalid_argument);
    GameObject* gone = GameObject::Create("gone");
    Object::DestroyImmediate(gone);
    EXPECT_THROW(GameObject::Instantiate(gone), std::invalid_argument);
    GameObject* goneParent = GameObject::Create("goneParent");
    // Fetched while its object is still alive. The pointer is passed on after the destruction, and
    // Instantiate has to recognise it as dead instead of attaching the copy to it.
    Transform* parent = goneParent->transform();
    Object::DestroyImmediate(goneParent);
    EXPECT_THROW(GameObject::Instantiate(original, parent), std::invalid_argument);
}
