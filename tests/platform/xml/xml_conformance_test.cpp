// The reader against the W3C XML conformance suite (outside the project, see
// tests/support/testing.h). Every applicable not-well-formed case must be refused and every
// applicable valid case must be read.
//
// Applicable, for a reader that is not validating and never reads external entities or DTDs:
// ENTITIES="none", TYPE "not-wf" or "valid", not XML 1.1 (VERSION or RECOMMENDATION) nor
// Namespaces 1.1, and an EDITION that includes 5 (or none given). Our reader also processes
// namespaces and refuses a document that breaks them; the few valid cases marked NAMESPACE="no"
// are valid for a processor that does not, and may break them (a name ":" or "a:"), so they
// are counted apart and their outcome is only reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xml/xml.h"
#include "support/testing.h"

namespace vitrine::xml {
namespace {

namespace fs = std::filesystem;

// The sub-catalogues that the suite's top catalogue pulls in through external entities.
const char* const kCatalogues[] = {
    "xmltest/xmltest.xml",
    "japanese/japanese.xml",
    "sun/sun-valid.xml",
    "sun/sun-invalid.xml",
    "sun/sun-not-wf.xml",
    "sun/sun-error.xml",
    "oasis/oasis.xml",
    "ibm/ibm_oasis_invalid.xml",
    "ibm/ibm_oasis_not-wf.xml",
    "ibm/ibm_oasis_valid.xml",
    "ibm/xml-1.1/ibm_invalid.xml",
    "ibm/xml-1.1/ibm_not-wf.xml",
    "ibm/xml-1.1/ibm_valid.xml",
    "eduni/errata-2e/errata2e.xml",
    "eduni/xml-1.1/xml11.xml",
    "eduni/namespaces/1.0/rmt-ns10.xml",
    "eduni/namespaces/1.1/rmt-ns11.xml",
    "eduni/errata-3e/errata3e.xml",
    "eduni/errata-4e/errata4e.xml",
    "eduni/namespaces/errata-1e/errata1e.xml",
    "eduni/misc/ht-bh.xml",
};

struct Case {
  std::string id;
  std::string type;  // "valid" or "not-wf"
  bool namespaces;   // also correct under namespace processing (NAMESPACE, default "yes")
  fs::path file;
};

bool HasToken(const std::string& list, const std::string& token) {
  std::istringstream in(list);
  for (std::string t; in >> t;)
    if (t == token) return true;
  return false;
}

bool Applies(const Element& test) {
  const std::string type = test.Attribute("TYPE").value_or("");
  if (type != "valid" && type != "not-wf") return false;
  if (test.Attribute("ENTITIES").value_or("none") != "none") return false;
  if (HasToken(test.Attribute("VERSION").value_or(""), "1.1")) return false;
  const std::string recommendation = test.Attribute("RECOMMENDATION").value_or("");
  if (recommendation == "XML1.1" || recommendation == "NS1.1") return false;
  const auto edition = test.Attribute("EDITION");
  if (edition && !HasToken(*edition, "5")) return false;
  return true;
}

// Reads one catalogue with our own reader. The sun catalogues are fragments meant to be pulled
// into a parent (several TEST elements, no single root): those are read inside a wrapper
// element. No sub-catalogue declares entities, and our reader would not fetch them if one did.
std::vector<Case> ReadCatalogue(const fs::path& file) {
  std::string text = testing::ReadFile(file);
  EXPECT_EQ(text.find("<!ENTITY"), std::string::npos) << file << " declares entities";
  std::vector<Case> cases;
  auto collect = [&](const Document& doc) {
    for (const Element& test : doc.Select("//TEST")) {
      if (!Applies(test)) continue;
      cases.push_back({test.Attribute("ID").value_or("?"), *test.Attribute("TYPE"),
                       test.Attribute("NAMESPACE").value_or("yes") != "no",
                       file.parent_path() / test.Attribute("URI").value_or("")});
    }
  };
  try {
    collect(Document::Parse(text, file.string()));
  } catch (const ParseError&) {
    if (text.rfind("<?xml", 0) == 0) text.erase(0, text.find("?>") + 2);
    collect(Document::Parse("<TESTCASES>" + text + "</TESTCASES>", file.string()));
  }
  return cases;
}

TEST(XmlConformance, W3CSuite) {
  VITRINE_REQUIRE_TESTDATA("xmlconf");
  const fs::path root = testing::TestData("xmlconf");

  int notWellFormed = 0, valid = 0, validWithoutNamespaces = 0;
  std::vector<std::string> accepted, refused, refusedWithoutNamespaces;
  for (const char* catalogue : kCatalogues) {
    const fs::path file = root / catalogue;
    ASSERT_TRUE(fs::exists(file)) << file;
    for (const Case& c : ReadCatalogue(file)) {
      ASSERT_TRUE(fs::exists(c.file)) << c.id << ": " << c.file;
      const std::string text = testing::ReadFile(c.file);
      std::string error;
      bool parsed = true;
      try {
        Document::Parse(text, c.file.filename().string());
      } catch (const ParseError& e) {
        parsed = false;
        error = e.what();
        EXPECT_NE(error.find("line "), std::string::npos) << c.id << ": " << error;
      }
      if (c.type == "not-wf") {
        ++notWellFormed;
        if (parsed) accepted.push_back(c.id + " (" + c.file.string() + ")");
      } else if (c.namespaces) {
        ++valid;
        if (!parsed) refused.push_back(c.id + ": " + error);
      } else {
        ++validWithoutNamespaces;
        if (!parsed) refusedWithoutNamespaces.push_back(c.id + ": " + error);
      }
    }
  }
  std::cout << "xmlconf: " << notWellFormed << " not-well-formed cases, " << accepted.size()
            << " wrongly accepted; " << valid << " valid cases, " << refused.size()
            << " wrongly refused; " << validWithoutNamespaces
            << " valid without namespace processing, " << refusedWithoutNamespaces.size()
            << " of them refused as namespace errors\n";
  for (const std::string& r : refusedWithoutNamespaces) std::cout << "  " << r << "\n";
  EXPECT_GT(notWellFormed, 900);
  EXPECT_GT(valid, 500);
  EXPECT_TRUE(accepted.empty()) << "not-wf accepted:\n" << ::testing::PrintToString(accepted);
  EXPECT_TRUE(refused.empty()) << "valid refused:\n" << ::testing::PrintToString(refused);
}

}  // namespace
}  // namespace vitrine::xml
