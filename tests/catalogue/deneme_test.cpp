#include "catalogue/deneme.h"

#include <gtest/gtest.h>

#include "catalogue/model_context.h"
#include "localization/stage.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;

class DenemeTest : public Stage {
 protected:
  std::vector<std::string> Run() {
    engine_->LoadScene([](Scene& s) { s.CreateObject("Diagnostics").AddComponent<Deneme>(); });
    EXPECT_TRUE(logs_.Texts(Level::Warning).empty());  // nothing before the first frame
    Idle();
    return logs_.Texts(Level::Warning);
  }
};

TEST_F(DenemeTest, WithNoGermanRecordsEveryEnglishShortVideoIsListed) {
  Write("ModelData/English/A.model.json", ModelJson("A", "a_short", "a"));
  Write("ModelData/English/B.model.json", ModelJson("B", "b_short", "b"));
  EXPECT_EQ(Run(), (std::vector<std::string>{"G", "a_short", "b_short"}));
}

TEST_F(DenemeTest, ListsOnlyEnglishRecordsWithoutAGermanDescriptionVideo) {
  Write("ModelData/English/A.model.json", ModelJson("A", "a_short", "a"));
  Write("ModelData/English/B.model.json", ModelJson("B", "b_short", "b"));
  Write("ModelData/English/C.model.json", ModelJson("C", "c_short", "c"));
  // A matches two German records (reported not at all); B differs only in case (reported).
  Write("ModelData/German/A1.model.json", ModelJson("A1", "x", "a"));
  Write("ModelData/German/A2.model.json", ModelJson("A2", "y", "a"));
  Write("ModelData/German/B.model.json", ModelJson("B", "b_short", "B"));
  Write("ModelData/German/Sub/C.model.json", ModelJson("C", "z", "c"));
  EXPECT_EQ(Run(), (std::vector<std::string>{"G", "b_short"}));
}

// The catalogue already built serves only when it is the English one: whatever catalogue the
// start built, the lines are those of the English and German records on disk.
TEST_F(DenemeTest, ListsTheSameWhicheverCatalogueWasBuiltBefore) {
  Write("ModelData/English/A.model.json", ModelJson("A", "a_short", "a"));
  Write("ModelData/English/B.model.json", ModelJson("B", "b_short", "b"));
  Write("ModelData/German/A.model.json", ModelJson("A", "x", "a"));
  Write("ModelData/German/Z.model.json", ModelJson("Z", "z_short", "b_not"));
  for (const char* built : {"", "ModelData/English", "ModelData/German"}) {
    ResetSingletons();
    if (*built) {
      auto context = std::make_shared<ModelContext>();
      context->Models = assets_->LoadAll<Model>(built);
      context->Folder = built;
      ModelContext::Instance = context;
    }
    logs_.Clear();
    EXPECT_EQ(Run(), (std::vector<std::string>{"G", "b_short"})) << built;
  }
}

TEST_F(DenemeTest, WithBothEmptyOnlyTheMarker) {
  EXPECT_EQ(Run(), (std::vector<std::string>{"G"}));
}

}  // namespace
}  // namespace vitrine::testing
