#include "app/check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/start_scene.h"
#include "ar/ground_plane.h"
#include "catalogue/description_page.h"
#include "catalogue/records.h"
#include "localization/locales_parser.h"
#include "platform/assets/assets.h"
#include "platform/base/read_file.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"

namespace vitrine::app {
namespace fs = std::filesystem;
namespace {

using Severity = Finding::Severity;

class Checker {
 public:
  explicit Checker(fs::path root) : root_(std::move(root)), assets_(root_) {
    RegisterCatalogueRecords(assets_);
  }

  CheckReport Run() {
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) {
      Add(Severity::Error, root_.string() + ": not a folder");
      return std::move(report_);
    }
    LoadEveryRecord();
    CheckLanguages();
    CheckLocaleTables();
    CheckCatalogues();
    CheckModelAssets();
    CheckDescriptionSizes();
    return std::move(report_);
  }

 private:
  // Every finding is one bounded line of valid UTF-8, whatever the files held.
  void Add(Severity s, const std::string& text) {
    report_.findings.push_back({s, log::Excerpt(text, log::kMaxLineBytes)});
  }

  // The name of a file in findings: its path relative to the resources folder.
  std::string FileName(const std::string& key) const { return key.empty() ? root_.string() : key; }

  // Runs `fn`, which uses the loader, and turns the problems the loader met meanwhile into
  // findings, `context` appended to each. The log lines they were also written as are
  // dropped: the problems say the same, naming files alike. Returns how many were errors.
  template <class F>
  int Loaded(F&& fn, const std::string& context = {}) {
    const std::size_t before = assets_.Problems().size();
    {
      log::Capture quiet;
      fn();
    }
    int errors = 0;
    const auto& problems = assets_.Problems();
    for (std::size_t i = before; i < problems.size(); ++i) {
      const AssetProblem& p = problems[i];
      const bool error = p.level == log::Level::Error;
      Add(error ? Severity::Error : Severity::Warning, FileName(p.file) + ": " + p.what + context);
      errors += error;
    }
    return errors;
  }

  // Runs `fn` with the log captured and turns its warnings and errors into findings; returns
  // how many errors it logged.
  template <class F>
  int Captured(F&& fn) {
    std::vector<log::Line> lines;
    {
      log::Capture capture;
      fn();
      lines = capture.Lines();
    }
    int errors = 0;
    for (const log::Line& line : lines) {
      if (line.level == log::Level::Error) {
        Add(Severity::Error, line.text);
        ++errors;
      } else if (line.level == log::Level::Warning) {
        Add(Severity::Warning, line.text);
      }
    }
    return errors;
  }

  // A file name made from a record's text, safe to start a finding with.
  static std::string Clean(const std::string& relative) { return log::Excerpt(relative, 300); }

  // Every record file under the root, found as the loader finds records (a folder that
  // cannot be read is an error, and the rest is still searched), each read once.
  void LoadEveryRecord() {
    std::vector<std::string> modelFiles, languageFiles;
    Loaded([&] {
      modelFiles = assets_.RecordFiles<Model>("");
      languageFiles = assets_.RecordFiles<LanguageInfo>("");
    });
    std::vector<std::pair<std::string, bool>> files;  // (file, is a model)
    for (auto& f : modelFiles) files.emplace_back(std::move(f), true);
    for (auto& f : languageFiles) files.emplace_back(std::move(f), false);
    std::sort(files.begin(), files.end());
    for (const auto& entry : files) {
      // Named copies, not structured bindings: clang 14 cannot capture those in a lambda.
      const std::string& file = entry.first;
      const bool isModel = entry.second;
      bool loaded = false;
      int errors = Loaded([&] {
        if (isModel) {
          auto model = assets_.LoadRecord<Model>(file);
          loaded = model != nullptr;
          if (model) {
            modelFiles_[model.get()] = file;
            models_.push_back(std::move(model));
          }
        } else {
          auto language = assets_.LoadRecord<LanguageInfo>(file);
          loaded = language != nullptr;
          if (language) languageFiles_[language.get()] = file;
        }
      });
      if (!loaded && errors == 0) Add(Severity::Error, file + ": cannot be loaded");
      if (!loaded && isModel) failedModelFiles_.push_back(file);
    }
  }

  void CheckLanguages() {
    Loaded([&] { languages_ = assets_.LoadAll<LanguageInfo>("Languages/"); });
    if (languages_.empty()) Add(Severity::Error, "Languages/: no language records");
    std::map<std::string, int> seen;
    for (const auto& l : languages_) {
      if (l->englishName.empty()) {
        Add(Severity::Error, LanguageFile(*l) + ": englishName is empty");
      } else if (seen[l->englishName]++ == 1) {
        Add(Severity::Warning, LanguageFile(*l) + ": another language record has the englishName " +
                                   log::Quote(l->englishName) + "; only the first is ever selected");
      }
    }
  }

  std::string LanguageFile(const LanguageInfo& l) const {
    auto it = languageFiles_.find(&l);
    return it != languageFiles_.end() ? it->second : "Languages/" + l.name;
  }

  bool Named(const LanguageInfo& l) const { return !l.englishName.empty(); }

  void CheckLocaleTables() {
    std::set<std::string> done;
    for (const auto& l : languages_) {
      if (!Named(*l) || !done.insert(l->englishName).second) continue;
      const std::string stem = l->englishName + "_Locales";
      const Assets::TextFile found = assets_.ReadText(stem);
      if (found.path.empty()) {
        Add(Severity::Error, Clean(stem + ".xml") + ": missing: " + log::Quote(l->englishName) +
                                 " has no locale table");
        continue;
      }
      const std::string file = Clean(found.path);
      if (!found.text) {
        Add(Severity::Error, file + ": " + found.problem);
        continue;
      }
      try {
        LocaleReading reading = LocalesParser::Read(*found.text, file);
        for (const LocaleNote& note : reading.notes)
          Add(note.severity == LocaleNote::Severity::Error ? Severity::Error : Severity::Warning, note.text);
        tables_.push_back({file, std::move(reading.table)});
      } catch (const LocalesError& e) {
        Add(Severity::Error, e.what());
      }
    }
    // Keys some table has and another lacks, each missing key named once per table.
    std::set<std::pair<std::string, std::string>> reported;
    for (const auto& [file, table] : tables_) {
      std::set<std::string> missing;
      std::map<std::string, std::string> foundIn;
      for (const auto& [otherFile, other] : tables_) {
        if (otherFile == file) continue;
        for (const auto& entry : other) {
          if (table.count(entry.first) || missing.count(entry.first)) continue;
          missing.insert(entry.first);
          foundIn[entry.first] = otherFile;
        }
      }
      for (const std::string& key : missing) {
        Add(Severity::Warning, file + ": key " + log::Quote(key) + " is missing (" + foundIn[key] + " has it)");
        reported.insert({file, key});
      }
    }
    // Keys the start scene's labels use: a table without one shows the key itself on screen.
    if (tables_.empty()) return;
    Engine engine;
    engine.SetService<Assets>(&assets_);
    const std::vector<std::string> sceneKeys = StartSceneKeys(engine);
    for (const auto& [file, table] : tables_)
      for (const std::string& key : sceneKeys)
        if (!table.count(key) && !reported.count({file, key}))
          Add(Severity::Warning, file + ": key " + log::Quote(key) +
                                     " is missing; a label of the start scene uses it and would show the key");
    // Keys of the AR guidance: a table without one shows the English text there.
    for (const auto& [file, table] : tables_)
      for (const GuideText& text : AllGuideTexts())
        if (!table.count(text.key) && !reported.count({file, text.key}))
          Add(Severity::Warning, file + ": key " + log::Quote(text.key) +
                                     " is missing; the AR guidance uses it and would show the English text " +
                                     log::Quote(text.english));
  }

  void CheckCatalogues() {
    struct Catalogue {
      std::string folder;
      std::vector<std::shared_ptr<const Model>> models;
      std::set<std::string> urls;
    };
    std::vector<Catalogue> catalogues;
    std::set<std::string> done;
    for (const auto& l : languages_) {
      if (!Named(*l) || !done.insert(l->englishName).second) continue;
      Catalogue c;
      c.folder = "ModelData/" + l->englishName;
      Loaded([&] { c.models = assets_.LoadAll<Model>(c.folder); });
      for (const auto& m : c.models) c.urls.insert(m->descriptionVideoURL);
      // A record that is there but did not load (its error is already said) still names its
      // model: the comparison below must not add that the model is missing.
      for (const std::string& file : failedModelFiles_)
        if (file.rfind(c.folder + "/", 0) == 0)
          if (auto url = DescriptionVideoOf(file)) c.urls.insert(*url);
      if (c.models.empty()) Add(Severity::Warning, c.folder + ": no model records for " + l->englishName);
      catalogues.push_back(std::move(c));
    }
    for (const Catalogue& c : catalogues) {
      std::set<std::string> reported;
      for (const Catalogue& other : catalogues) {
        if (&other == &c) continue;
        for (const auto& m : other.models) {
          const std::string& url = m->descriptionVideoURL;
          // An empty name matches nothing; the record's own remark already says it is absent.
          if (url.empty() || c.urls.count(url) || !reported.insert(url).second) continue;
          Add(Severity::Warning, c.folder + ": no model with descriptionVideoURL " + log::Quote(url) + " (" +
                                     ModelFile(*m) + " has it)");
        }
      }
    }
  }

  // The descriptionVideoURL a record file names, read as plain JSON (not as a record, which
  // failed); none when the file is not JSON or names none.
  std::optional<std::string> DescriptionVideoOf(const std::string& file) const {
    files::ReadResult got = files::ReadBounded((root_ / file).string(), {.maxBytes = kMaxRecordBytes});
    if (!got.Ok()) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(got.bytes, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto it = j.find("descriptionVideoURL");
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
  }

  std::string ModelFile(const Model& m) const {
    auto it = modelFiles_.find(&m);
    return it != modelFiles_.end() ? it->second : m.name;
  }

  // Every prefab and icon a model names, loaded once per file.
  void CheckModelAssets() {
    std::set<std::string> tried;
    for (const auto& m : models_) {
      const std::string file = ModelFile(*m);
      auto check = [&](const auto& ref, const char* what) {
        if (!ref.IsSet()) {
          Add(Severity::Warning, file + ": names no " + what);
          return;
        }
        if (!tried.insert(ref.Path()).second) return;
        bool ok = false;
        int errors = Loaded([&] { ok = ref.Get() != nullptr; }, std::string("; the ") + what + " of " + file);
        if (!ok && errors == 0)
          Add(Severity::Error, ref.Path() + ": the " + what + " named by " + file + " does not load");
      };
      check(m->prefab, "prefab");
      check(m->icon, "icon");
    }
  }

  // An absolute <size=N> in a description stays N however large the page sets its body text:
  // below the body size it reads as small print (a heading meant to stand out shrinks). Each
  // distinct such tag of a record is named once; relative sizes (N%, +N, -N) follow the body.
  void CheckDescriptionSizes() {
    if (models_.empty()) return;
    Engine engine;
    engine.SetService<Assets>(&assets_);
    const float body = DescriptionTextSize(engine);
    if (!(body > 0)) return;
    for (const auto& m : models_) {
      std::set<std::string> named;
      const std::string& text = m->description;
      for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        const std::size_t close = text.find_first_of("<>", open + 1);
        if (close == std::string::npos) break;
        if (text[close] == '<') continue;
        const std::string inner = text.substr(open + 1, close - open - 1);
        const std::size_t eq = inner.find('=');
        if (eq == std::string::npos || LowerAscii(Trimmed(inner.substr(0, eq))) != "size") continue;
        std::string value = Trimmed(inner.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
          value = Trimmed(value.substr(1, value.size() - 2));
        if (value.empty() || value.back() == '%' ||
            !(std::isdigit(static_cast<unsigned char>(value.front())) || value.front() == '.'))
          continue;  // relative (N%, +N, -N), or a bad value the page shows as text
        // Sized as the page sizes it: a value it does not take is shown as text, not a size.
        const std::vector<ui::TextRun> runs = ui::ParseMarkup("<" + inner + ">x", {Color::White(), body});
        if (runs.size() != 1 || runs[0].text != "x" || !(runs[0].size < body)) continue;
        const std::string tag = "<" + inner + ">";
        if (!named.insert(tag).second) continue;
        Add(Severity::Warning, ModelFile(*m) + ": the description's " + log::Quote(tag) + " sets text at " +
                                   FormatSize(runs[0].size) + " units, smaller than the page's body text (" +
                                   FormatSize(body) + "); a relative size such as <size=120%> follows the body");
      }
    }
  }

  static std::string Trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  }
  static std::string LowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  static std::string FormatSize(float size) {
    std::ostringstream out;
    out << size;
    return out.str();
  }

  fs::path root_;
  Assets assets_;
  CheckReport report_;
  std::vector<std::shared_ptr<const Model>> models_;
  std::vector<std::string> failedModelFiles_;  // model records that are there but did not load
  std::map<const Model*, std::string> modelFiles_;
  std::map<const LanguageInfo*, std::string> languageFiles_;
  std::vector<std::shared_ptr<const LanguageInfo>> languages_;
  std::vector<std::pair<std::string, LocaleTable>> tables_;
};

}  // namespace

float DescriptionTextSize(Engine& engine) {
  // Built but never loaded, like the key list: nothing registers or runs.
  Scene scene(&engine, kStartScene, "Start (description)");
  {
    log::Capture quiet;
    BuildStartScene(scene);
  }
  for (DescriptionPage* page : scene.FindAll<DescriptionPage>(true))
    if (const ui::RichLabel* label = page->textArea.Get()) return label->fontSize;
  return 0;
}

int CheckReport::Errors() const {
  return int(std::count_if(findings.begin(), findings.end(),
                           [](const Finding& f) { return f.severity == Severity::Error; }));
}

int CheckReport::Warnings() const { return int(findings.size()) - Errors(); }

CheckReport CheckResources(const fs::path& root) { return Checker(root).Run(); }

std::string FormatFinding(const Finding& f) {
  return std::string(f.severity == Severity::Error ? "error: " : "warning: ") + f.text;
}

int RunCheck(const fs::path& root, std::ostream& out) {
  CheckReport report = CheckResources(root);
  for (const Finding& f : report.findings) out << FormatFinding(f) << "\n";
  int errors = report.Errors(), warnings = report.Warnings();
  out << "check: " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
      << (warnings == 1 ? " warning" : " warnings") << "\n";
  out.flush();
  return errors > 0 ? 1 : 0;
}

}  // namespace vitrine::app
