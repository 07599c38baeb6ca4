#pragma once
// `vitrine check`: validates a resources folder for an author.
//
//   CheckReport report = CheckResources("resources");
//   for (const Finding& f : report.findings) std::cout << FormatFinding(f) << "\n";
//   int status = RunCheck("resources", std::cout);   // prints, then "check: N errors, M warnings"
//
// What it checks, each finding one line of valid UTF-8 that starts with its file (its path
// relative to the resources folder) and appears once:
// - errors: a record (*.model.json, *.language.json) that does not parse (said with its line
//   and column), is larger than kMaxRecordBytes, or names a file that is missing or lies
//   outside the root; a folder that cannot be read (the rest is still checked); a language
//   record without an englishName; a language without a locale table (<englishName>_Locales),
//   whose table is a folder or not a regular file, or does not parse (the parser's message,
//   with its line); a table value that uses what is never read (external entity, external
//   DTD, XInclude), with its line; a 3D object (prefab) or icon named by a model record that
//   does not load;
// - warnings: a model record without description, shortVideoURL or descriptionVideoURL (read
//   as empty); a folder, pipe or dangling link named like a record; a key given twice in one
//   table (naming both lines); a table naming an external DTD; a key that some language's
//   table lacks but another has, or that a label of the start scene uses (or the AR guidance
//   shows) and some table lacks; a description whose absolute <size=N> is below the size of
//   the description page's body text;
//   a model (matched by descriptionVideoURL) that some
//   language's catalogue (ModelData/<englishName>) lacks but another has; a language without
//   any model; a model that names no prefab or no icon; two language records with the same
//   englishName; what a 3D object loader skipped.
// Errors make RunCheck return 1; warnings alone leave it 0.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace vitrine {
class Engine;
}

namespace vitrine::app {

struct Finding {
  enum class Severity { Error, Warning };
  Severity severity = Severity::Error;
  std::string text;  // starts with the file it is about
};

struct CheckReport {
  std::vector<Finding> findings;
  int Errors() const;
  int Warnings() const;
};

CheckReport CheckResources(const std::filesystem::path& root);
std::string FormatFinding(const Finding& f);  // "error: FILE: what" / "warning: FILE: what"
int RunCheck(const std::filesystem::path& root, std::ostream& out);

// The font size (canvas units) of the description page's body text in the start scene.
float DescriptionTextSize(Engine& engine);

}  // namespace vitrine::app
