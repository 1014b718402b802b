// facetlight-design: builds stone files from faceting designs, converts
// designs between .asc and .gem, and prints a stone file as text.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/command_line.h"
#include "core/files.h"
#include "core/parallel.h"
#include "core/temporaries.h"
#include "design/design.h"
#include "design/formats.h"
#include "design/gear.h"
#include "design/light_objective.h"
#include "design/mesh.h"
#include "design/optimise.h"
#include "design/meets.h"
#include "design/proportions.h"
#include "design/retarget.h"
#include "design/retune.h"
#include "design/sheet.h"
#include "light/settings.h"
#include "material/material.h"
#include "paint/page.h"
#include "stone/stone.h"

namespace {

// The exit status for a command line or an option value that is refused. A design that cannot be
// read, built or written ends with 1 instead, so a script can tell a mistyped option from a bad
// file.
constexpr int kUsageError = core::kExitUsage;

// The stone menu shows names of up to 8 characters with the extension .XYZ.
void CheckStoneName(const std::string& path) {
  // The test is stricter than the one that picks the output format: Write takes .xyz in either
  // case, but here the extension must be in capitals. "oval.XYZ" passes, while "brilliant.XYZ" (9
  // characters) and "oval.xyz" are warned of. Nothing is refused, and Write calls this once the
  // file is in place.
  std::filesystem::path p(path);
  std::string stem = p.stem().string(), ext = p.extension().string();
  if (stem.empty() || stem.size() > 8 || ext != ".XYZ") {
    std::cerr << "warning: " << p.filename().string()
              << ": the stone menu lists only files named with at most 8 characters and .XYZ\n";
  }
}

// Gives the extension with its dot and in lower case, so "Gem.STL" gives ".stl" and a name without
// an extension gives an empty string. Callers compare against lower-case literals. The cast to
// unsigned char is needed because tolower is undefined for negative char values, which bytes above
// 127 can be.
std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Reads any design file; prints its warnings, and its fault on failure.
bool Load(const std::string& in, design::Design& out) {
  design::ParseResult parsed = design::LoadDesign(in);
  // Warnings are printed before the result is looked at, so those gathered ahead of a fault are
  // shown too.
  for (const std::string& w : parsed.design.warnings) std::cerr << in << ": warning: " << w << "\n";
  if (!parsed.ok) {
    // A file that cannot be read at all is the tool's complaint; a fault
    // inside the file is the file's.
    bool unreadable = parsed.error.compare(0, in.size() + 1, in + " ") == 0;
    // An error that starts with the path and a space gets the tool's name in front. One that goes
    // on differently after the path, such as "a.asc: ...", is printed as it stands.
    std::cerr << (unreadable ? "facetlight-design: " : "") << parsed.error << "\n";
    return false;
  }
  // Reached only on success, so a caller's design is left untouched when reading fails.
  out = std::move(parsed.design);
  return true;
}

// Builds the solid and prints its warnings under the name of the design read. On failure the fault
// is already printed and callers return 1 without using `built`. A true result does not promise a
// stone record: a design can build and still be too large for one, which Write tests for itself.
bool Built(const std::string& in, const design::Design& d, design::BuildResult& built) {
  built = design::BuildSolid(d);
  for (const std::string& w : built.warnings) std::cerr << in << ": warning: " << w << "\n";
  if (!built.ok) std::cerr << in << ": " << built.error << "\n";
  return built.ok;
}

// Writes a design as a stone, an .asc, a .gem or a mesh (.stl, .obj, at
// `widthMm` across the girdle) by the extension of `out`.
int Write(const std::string& in, const design::Design& d, const std::string& out, double widthMm = 0) {
  // The folder and the extension are checked before the solid is built, so a wrong output name is
  // refused without that work. The extension alone picks the format.
  const std::string kind = Extension(out);
  std::error_code ec;
  // The overload taking an error code returns false for a path that does not exist yet, the usual
  // case for an output, where a failed query would otherwise throw.
  if (std::filesystem::is_directory(out, ec)) {
    std::cerr << "facetlight-design: " << out << " is a folder\n";
    return 1;
  }
  const bool mesh = kind == ".stl" || kind == ".obj";
  if (kind != ".xyz" && kind != ".asc" && kind != ".gem" && !mesh) {
    std::cerr << "facetlight-design: " << out << ": write a stone (.XYZ), an .asc or a .gem design, or a mesh (.stl, .obj)\n";
    return kUsageError;
  }
  design::BuildResult built;
  if (!Built(in, d, built)) return 1;
  std::string fault;
  const std::size_t facets = built.shapes.size();
  if (mesh) {
    // A width of 0 stands for "not given" and becomes 10 mm. The width matters to the mesh branch
    // alone; the stone and design formats below do not use it.
    const double width = widthMm > 0 ? widthMm : 10.0;
    design::Mesh m = design::MakeMesh(built, width);
    const std::string name = std::filesystem::path(in).filename().string();
    std::string bytes = kind == ".stl" ? design::WriteStl(m, name) : design::WriteObj(m, name);
    if (!core::WriteBytesBesideThenRename(out, bytes, fault)) {
      std::cerr << "facetlight-design: " << out << " " << fault << "\n";
      return 1;
    }
    std::cout << out << ": " << facets << " facets as " << m.triangles.size() << " triangles, " << width
              << " mm across the girdle\n";
    return 0;
  }
  // The solid built, but its tables do not fit a stone record. That stops a .XYZ and nothing else,
  // so the test names the kind and leaves .asc and .gem to go on. The dereference of built.stone
  // further down relies on it.
  if (kind == ".xyz" && !built.stone) {
    std::cerr << out << ": the design is too large for a stone file: " << built.tablesFault
              << " (the light model, the studio and .asc, .gem, .stl and .obj take it)\n";
    return 1;
  }
  if (kind == ".asc" || kind == ".gem") {
    // Filled by WriteGem with what is then printed as warnings under the output's name. For an
    // .asc it stays empty and the loop prints nothing.
    std::vector<std::string> left;
    std::string bytes = kind == ".asc" ? design::WriteAsc(d) : design::WriteGem(d, built, &left);
    for (const std::string& w : left) std::cerr << out << ": warning: " << w << "\n";
    if (!core::WriteBytesBesideThenRename(out, bytes, fault)) {
      std::cerr << "facetlight-design: " << out << " " << fault << "\n";
      return 1;
    }
    std::cout << out << ": " << d.tiers.size() << " tiers, " << facets << " facets, index gear "
              << d.teeth << "\n";
    return 0;
  }
  // Only .xyz gets this far: meshes and designs have returned, other extensions were refused at
  // the top, and a missing stone was refused above.
  const stone::StoneData& s = *built.stone;
  if (!core::WriteBesideThenRename(out, [&](const std::string& to) { return stone::WriteStoneFile(to, s); }, fault)) {
    std::cerr << "facetlight-design: " << out << " " << fault << "\n";
    return 1;
  }
  CheckStoneName(out);
  // FacetEnd is read at index FacetCount, one step past the last zero-based facet, and that end
  // serves as the total of outline entries.
  std::cout << out << ": " << s.FacetCount << " facets, " << s.VertexCount << " vertices, "
            << s.FacetEnd[s.FacetCount] << " outline entries, index gear " << s.IndexGear << "\n";
  return 0;
}

// Prints a stone file as text on standard output and its problems on standard error, so the text
// can be redirected alone. A file that reads but has problems is still printed in full, and the
// status is then 1.
int Dump(const std::string& path) {
  // Static storage keeps the record off the stack. It also means the record is shared between
  // calls; main makes one call per run.
  static stone::StoneData data;
  std::string fault;
  if (!stone::ReadStoneFile(path, data, fault)) {
    std::cerr << path << ": " << fault << "\n";
    return 1;
  }
  std::cout << design::DumpStone(data);
  std::vector<std::string> problems = design::InspectStone(data);
  for (const std::string& p : problems) std::cerr << path << ": " << p << "\n";
  return problems.empty() ? 0 : 1;
}

// The command run when no other is asked for. Reading and writing are independent of each other,
// so a design may go out in the format it came in. The width is passed on for the mesh formats.
int Convert(const std::string& in, const std::string& out, double widthMm) {
  design::Design d;
  if (!Load(in, d)) return 1;
  return Write(in, d, out, widthMm);
}

// What --material, --retarget or --from names: a material or a bare index;
// prints the known keys if neither.
std::optional<material::Medium> MediumOf(const std::string& what) {
  // The result is either a material of the table, with `named` set, or a bare index. Callers must
  // look at `named` before they use the name or the specific gravity. On an empty result the
  // message is already printed, so callers just return the usage status.
  std::optional<material::Medium> m = material::ParseMedium(what);
  if (!m) {
    std::cerr << "facetlight-design: no material '" << what << "'; known:";
    for (const material::Material& k : material::All()) std::cerr << " " << k.key;
    std::cerr << "\n";
  }
  return m;
}

// Zero and the empty string mean "not given". The ranges checked in main start at 0.001 for the
// width and 0.1 for the gravity, so no accepted value can be mistaken for that.
struct ReportOptions {
  bool json = false;
  double widthMm = 0;
  double sg = 0;
  std::string material;
};

// Settles the gravity first, then reads, builds and measures the design, so bad options are
// refused before the file is opened. Without a width the weight stays empty and the report is
// printed without one. A material decides the gravity here even when --sg is given too.
int Report(const std::string& in, const ReportOptions& o) {
  std::optional<double> sg;
  std::string materialName;
  if (!o.material.empty()) {
    const std::optional<material::Medium> m = MediumOf(o.material);
    if (!m) return kUsageError;
    // A bare index carries no gravity. It is refused even if no width was given and no weight
    // would be worked out.
    if (!m->named) {
      std::cerr << "facetlight-design: --material " << o.material
                << " is an index; a weight needs a material's gravity (--material NAME or --sg GRAVITY)\n";
      return kUsageError;
    }
    sg = m->material.specificGravity;
    materialName = std::string(m->material.name);
  } else if (o.sg > 0) {
    sg = o.sg;
  }
  if (o.widthMm > 0 && !sg) {
    std::cerr << "facetlight-design: a weight needs --material NAME or --sg GRAVITY\n";
    return kUsageError;
  }
  design::Design d;
  if (!Load(in, d)) return 1;
  design::BuildResult built;
  if (!Built(in, d, built)) return 1;
  design::Proportions p = design::Measure(d, built);
  std::optional<design::Weight> weight;
  // Dereferencing sg is sound here because a width without a gravity was refused above.
  if (o.widthMm > 0) weight = design::WeightAt(p, o.widthMm, *sg, materialName);
  std::cout << (o.json ? design::ProportionsJson(d, p, weight) : design::ProportionsText(d, p, weight));
  return 0;
}

// An index given as a number or by a material's name.
bool IndexOf(const std::string& what, double& index, std::string& name) {
  const std::optional<material::Medium> m = MediumOf(what);
  if (!m) return false;
  // The index and the name are written on success only. For a bare index the name comes back
  // empty, which callers use to leave the material out of their notes.
  index = m->material.nD;
  name = m->named ? std::string(m->material.name) : std::string();
  return true;
}

// The cutting order and the meet of every tier.
int MeetsCommand(const std::string& in) {
  // Works from the design alone: the plan comes from PlanMeets without a call to Built, and its
  // own error tells why no plan could be made.
  design::Design d;
  if (!Load(in, d)) return 1;
  design::MeetPlan plan = design::PlanMeets(d);
  if (!plan.ok) {
    std::cerr << in << ": " << plan.error << "\n";
    return 1;
  }
  std::cout << design::MeetsText(d, plan);
  return 0;
}

// Tiers set to new angles (TIER=DEG, numbered from 1), the later tiers cut
// to their meets again.
int AngleCommand(const std::string& in, const std::string& out, const std::vector<std::string>& settings) {
  design::Design d;
  if (!Load(in, d)) return 1;
  std::vector<int> tiers;
  std::vector<double> angles;
  for (const std::string& s : settings) {
    // Splits a setting at its first equals sign. For "3=41.5" strtol reads 3 and must stop exactly
    // at the sign, then strtod reads 41.5 from the character after it. "3x=41.5" fails because
    // strtol stops early, and "0=41.5" because tiers count from 1.
    const std::size_t eq = s.find('=');
    char* end = nullptr;
    const long t = eq == std::string::npos ? 0 : std::strtol(s.c_str(), &end, 10);
    const bool tierOk = eq != std::string::npos && end == s.c_str() + eq && t >= 1 &&
                        t <= static_cast<long>(d.tiers.size());
    const double a = tierOk ? std::strtod(s.c_str() + eq + 1, &end) : 0;
    // tierOk is tested first because `end` is still null when there is no equals sign. An empty
    // value such as "3=" needs its own test, as strtod would leave `end` on the closing zero and
    // look satisfied. The isfinite test stops "nan" and "inf", which strtod accepts.
    if (!tierOk || eq + 1 == s.size() || *end != '\0' || !std::isfinite(a)) {
      std::cerr << "facetlight-design: --angle " << s << ": give TIER=DEGREES with a tier from 1 to "
                << d.tiers.size() << "\n";
      return kUsageError;
    }
    // Users number tiers from 1 and the design's vector starts at 0. The two vectors run in step:
    // angles[k] belongs to tiers[k].
    tiers.push_back(static_cast<int>(t - 1));
    angles.push_back(a);
  }
  // The plan is made from the design as it was read, before an angle changes, because it holds the
  // meets that the later tiers are cut to again.
  design::MeetPlan plan = design::PlanMeets(d);
  design::ReangleResult r = design::ReangleWithMeets(d, plan, tiers, angles);
  if (!r.ok) {
    std::cerr << in << ": refused: " << r.error << "\n";
    return 1;
  }
  // The miss is scaled by 1e9 and followed by a literal "e-9", so 2.5e-10 is shown as 0.25e-9.
  // This line goes to standard error, apart from the summary that Write prints on standard output.
  std::cerr << in << ": " << plan.vertices.size() << " vertices before, " << r.check.vertices
            << " after; every meet holds to " << r.check.miss * 1e9 << "e-9 of the stone's size\n";
  return Write(in, r.design, out);
}

// The design on another gear, with the footnotes that give its cheaters.
bool OnGear(int teeth, design::Design& d, std::string& note) {
  // The count is taken before `d` is replaced by the converted design. The stored tooth count may
  // carry a sign, which abs removes for the note. On failure neither `d` nor `note` has changed.
  const int from = std::abs(d.teeth);
  design::GearResult g = design::ToGear(d, teeth);
  if (!g.ok) {
    std::cerr << "facetlight-design: --gear " << teeth << ": " << g.error << "\n";
    return false;
  }
  d = std::move(g.design);
  note = "converted from " + std::to_string(from);
  return true;
}

// Puts the design on the new gear and writes it. A gear that cannot be used counts as a usage
// error, since the tooth count came from the command line.
int GearCommand(const std::string& in, const std::string& out, int teeth) {
  design::Design d;
  if (!Load(in, d)) return 1;
  std::string note;
  if (!OnGear(teeth, d, note)) return kUsageError;
  // A search from the end limited to position 0 is a test for a prefix. Footnotes are chosen by
  // this wording alone, so the text the conversion writes and this test have to change together.
  for (const std::string& f : d.footnotes) {
    if (f.rfind("On the ", 0) == 0) std::cout << f << "\n";
  }
  return Write(in, d, out);
}

// The choices for a cutting sheet. Width, gravity and material have no options of their own: main
// copies them from the ones the report uses. Zero and empty mean "not given", as there.
struct SheetOptions {
  std::string paper = "a4";
  int gear = 0;  // 0: the design's own
  double widthMm = 0;
  double sg = 0;
  std::string material;
};

// Checks paper, output kind, material and gravity before the design is read. Then the order
// matters: the gear is changed first, the solid is built from the result, and the meets, weight
// and light are taken from that, so the whole sheet describes the design on the gear it shows.
int SheetCommand(const std::string& in, const std::string& out, const SheetOptions& o) {
  design::SheetContent c;
  if (o.paper == "a4") {
    c.paper = design::Paper::A4;
  } else if (o.paper == "letter") {
    c.paper = design::Paper::Letter;
  } else {
    std::cerr << "facetlight-design: --paper " << o.paper << ": give a4 or letter\n";
    return kUsageError;
  }
  // Standard output has no extension to go by, so the sheet is written there as a PDF.
  const std::string kind = out == core::kStandardOutput ? ".pdf" : Extension(out);
  if (kind != ".pdf" && kind != ".svg" && kind != ".png") {
    std::cerr << "facetlight-design: " << out << ": the sheet is written as .pdf, .svg or .png\n";
    return kUsageError;
  }
  std::optional<material::Medium> medium;
  if (!o.material.empty()) {
    medium = MediumOf(o.material);
    if (!medium) return kUsageError;
  }
  double sg = o.sg;
  // Here --sg wins and the material's gravity only fills the gap, the other way round from the
  // report. A bare index supplies none, so a width given with one still needs --sg.
  if (sg <= 0 && medium && medium->named) sg = medium->material.specificGravity;
  if (o.widthMm > 0 && !(sg > 0)) {
    std::cerr << "facetlight-design: a weight needs --material NAME or --sg GRAVITY\n";
    return kUsageError;
  }
  design::Design d;
  if (!Load(in, d)) return 1;
  if (o.gear > 0 && !OnGear(o.gear, d, c.gearNote)) return kUsageError;
  design::BuildResult built;
  if (!Built(in, d, built)) return 1;
  c.source = in;
  // The order stated in the design is the fallback. It is cleared and replaced when the meets can
  // be planned, and kept under its usual heading when they cannot.
  c.order = design::StatedCuttingOrder(d);
  // The meets, where the design's vertices give them: cutting order and
  // what each tier is cut to, said where inferred.
  if (const design::MeetPlan plan = design::PlanMeets(d); plan.ok) {
    c.order.clear();
    for (const design::Meet& m : plan.cuts) c.order.push_back({m.tier, m.text + (m.stated ? "" : " (inferred)")});
    // A tier the others cut away has no meet, and stays in the table.
    for (std::size_t k = 0; k < d.tiers.size(); ++k) {
      // Scans the plan for each tier and appends those it does not mention after the ones it cuts.
      // With 5 tiers and cuts for 0, 1, 2 and 4, tier 3 gets the closing line. Without this the
      // tier would be missing from the instructions.
      if (std::none_of(plan.cuts.begin(), plan.cuts.end(), [&](const design::Meet& m) { return m.tier == static_cast<int>(k); })) {
        c.order.push_back({static_cast<int>(k), "no facet left: cut away by the other tiers"});
      }
    }
    c.instructionHeading = "cut to (meet)";
  }
  if (medium && medium->named) c.materialName = std::string(medium->material.name);
  if (o.widthMm > 0) {
    // A width together with --sg and no named material still gives a weight, with an empty
    // material name.
    c.weight = design::WeightAt(design::Measure(d, built), o.widthMm, sg, medium && medium->named ? c.materialName : "");
  }
  // The material's index takes precedence over the design's. The range test also turns away an
  // index of 0 and a NaN, and the sheet is then drawn with a note in place of the light figures.
  const double index = medium ? medium->material.nD : d.refractiveIndex;
  if (index > 1.0 && index < 10.0) {
    c.light = design::TraceSheetLight(built, std::abs(d.teeth), index, c.materialName);
  } else {
    c.lightNote = "The design does not say which index it is cut for: give --material NAME or --material INDEX for the light figures.";
  }
  try {
    paint::WriteDocument(design::CuttingSheet(d, built, c), out);
  } catch (const paint::Error& e) {
    std::cerr << "facetlight-design: " << e.what() << "\n";
    return 1;
  }
  // When the sheet itself goes to standard output the summary is left out, since it would end up
  // among the bytes of the document.
  if (out != core::kStandardOutput) {
    std::cout << out << ": cutting sheet of " << d.tiers.size() << " tiers, " << built.shapes.size()
              << " facets, index gear " << std::abs(d.teeth) << "\n";
  }
  return 0;
}

namespace light_commands {

using namespace design;

// The settings shared by --optimise, --angle-map and --retarget. Main binds options straight to
// these fields, so the initial values are the defaults. Empty strings are resolved later by
// Prepare, because the default tilts differ between the commands.
struct LightCommand {
  std::string in, out;       // the design; the design to write (optimiser) or the PNG (map)
  std::string figure = "iso_head_shadow";
  std::string tilts;         // A1:A2:STEP; empty: the command's default
  std::string tiers;         // tier numbers from 1, comma separated; empty: the mains
  std::string material;      // a name or an index; empty: the design's own index
  double range = 5.0;        // degrees either side
  double headShadow = 10.0;  // degrees
  int steps = 41;            // per axis of the map
  int threads = 0;           // 0: all cores
  int maxEvaluations = 400;
  // Read from the light model's own options rather than repeated as a number; the help text in
  // main takes its default from the same place.
  double threshold = light::Options{}.weightThreshold;  // the light model's stopping settings
  int depth = light::Options{}.depthLimit;
  bool quiet = false;
};

// Formats a number with a fixed count of decimals, so Fixed(34.567, 2) gives "34.57". A result too
// long for the buffer is cut short by snprintf and does not overrun it.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// What Prepare works out for a light command. The tiers here count from 0, unlike the text in
// LightCommand, which counts from 1. When Prepare returns false, callers return `failure` as their
// exit status and use nothing else.
struct Setup {
  Design design;
  LightFigure figure;
  std::vector<int> tiers;
  std::string figureText;  // what the figure is, for notes and labels
  int failure = 1;         // the exit status when Prepare refuses
};

// The most poses one --optimise or --angle-map run traces: some 2.5 ms
// each for a round brilliant, four minutes on one core.
constexpr std::size_t kMostPoseTraces = 100000;

// Prints a message, records the exit status and returns false, so that Prepare can refuse in one
// return statement. The status defaults to 1 for faults of the design; faults of an option pass
// the usage status.
bool Fail(const std::string& message, Setup& s, int code = 1) {
  std::cerr << "facetlight-design: " << message << "\n";
  s.failure = code;
  return false;
}

// Reads the design and everything the figure needs; prints what is wrong.
bool Prepare(const LightCommand& c, const std::string& defaultTilts, int wantTiers, Setup& s) {
  // wantTiers says what the caller needs: 2 for the map, which takes exactly two tiers; 0 for the
  // optimiser, which takes one or more; -1 for re-angling, which also accepts none. The pose count
  // below also uses the value 2 to recognise the map.
  ParseResult parsed = LoadDesign(c.in);
  for (const std::string& w : parsed.design.warnings) std::cerr << c.in << ": warning: " << w << "\n";
  if (!parsed.ok) return Fail(parsed.error, s);
  s.design = std::move(parsed.design);
  BuildResult built = BuildStone(s.design);
  if (!built.ok) return Fail(c.in + ": " + built.error, s);

  s.figure.member = FigureNamed(c.figure);
  if (s.figure.member == nullptr) {
    std::string names;
    for (const std::string& n : FigureNames()) names += " " + n;
    return Fail("--figure " + c.figure + ": not a figure; one of" + names, s, kUsageError);
  }
  // The design's own index holds unless a material was given. Whichever it is must lie above 1 and
  // below 10, and the negated test catches a NaN as well.
  double index = s.design.refractiveIndex;
  std::string materialName;
  if (!c.material.empty()) {
    const std::optional<material::Medium> m = material::ParseMedium(c.material);
    if (!m) return Fail("no material '" + c.material + "'", s, kUsageError);
    index = m->material.nD;
    if (m->named) materialName = std::string(m->material.name);
  }
  if (!(index > 1.0 && index < 10.0)) {
    return Fail(c.in + ": give the index to trace with: --material NAME or --material INDEX", s);
  }
  s.figure.options.refractiveIndex = index;
  s.figure.options.headShadowDegrees = c.headShadow;
  if (const std::string fault = light::StoppingFault(c.threshold, c.depth); !fault.empty()) return Fail(fault, s, kUsageError);
  s.figure.options.weightThreshold = c.threshold;
  s.figure.options.depthLimit = c.depth;

  const std::string tilts = c.tilts.empty() ? defaultTilts : c.tilts;
  std::string fault;
  // Two refusals with different words: a series that cannot be read gets the expected form, while
  // one that reads but leaves no tilts gets the reason the reader put in `fault`.
  if (!ReadTiltSeries(tilts, s.figure.plan.tilts, fault)) {
    return Fail("--tilts " + tilts + ": give A1:A2:STEP in degrees", s, kUsageError);
  }
  if (s.figure.plan.tilts.empty()) return Fail("--tilts " + tilts + ": " + fault, s, kUsageError);
  s.figure.plan.azimuths = light::DefaultTiltAzimuths();
  {
    // Each design traced is traced at every pose: the poses of a run are bounded.
    const std::size_t poses = s.figure.plan.tilts.size() * s.figure.plan.azimuths.size();
    // The map traces steps x steps designs; the other commands are counted at --max-evaluations.
    // With the default 41 steps that is 1681 designs, so up to 59 poses fit under the limit of
    // 100000. With the default 400 evaluations up to 250 poses fit.
    const bool map = wantTiers == 2;
    const std::size_t designs = map ? static_cast<std::size_t>(c.steps) * static_cast<std::size_t>(c.steps)
                                    : static_cast<std::size_t>(c.maxEvaluations);
    if (designs * poses > kMostPoseTraces) {
      return Fail(std::string(map ? "--steps " + std::to_string(c.steps) + " makes " + std::to_string(designs) + " angle pairs"
                                  : "--max-evaluations " + std::to_string(designs)) +
                      ", each traced at " + std::to_string(poses) + " poses (--tilts " + tilts + " about " +
                      std::to_string(s.figure.plan.azimuths.size()) + " axes): " + std::to_string(designs * poses) +
                      " poses, more than " + std::to_string(kMostPoseTraces) + "; take fewer " +
                      (map ? "--steps" : "--max-evaluations") + " or fewer tilts",
                  s, kUsageError);
    }
  }

  // Without a list the mains are taken, pavilion before crown, which sets the order of the map's
  // two axes. A design lacking one of them yields fewer tiers, and the checks below decide whether
  // that will do.
  if (c.tiers.empty()) {
    Proportions p = Measure(s.design, built);
    if (p.pavilionMain) s.tiers.push_back(p.pavilionMain->tier);
    if (p.crownMain) s.tiers.push_back(p.crownMain->tier);
  } else {
    std::istringstream list(c.tiers);
    std::string item;
    while (std::getline(list, item, ',')) {
      char* end = nullptr;
      // "3,12" becomes tiers 2 and 11 counted from 0. An empty item, as in "3,,4", needs its own
      // test because strtol would leave `end` on the closing zero. A comma at the very end adds no
      // item, as getline finds nothing after it.
      long t = std::strtol(item.c_str(), &end, 10);
      if (item.empty() || *end != '\0' || t < 1 || t > static_cast<long>(s.design.tiers.size())) {
        return Fail("--tiers " + c.tiers + ": '" + item + "' is not a tier of the design (1 to " +
                    std::to_string(s.design.tiers.size()) + ")", s);
      }
      // The search is made on the converted number, so "3" and "03" count as the same tier. Each
      // tier has to stand for one angle of its own in the search.
      if (std::find(s.tiers.begin(), s.tiers.end(), static_cast<int>(t - 1)) != s.tiers.end()) {
        return Fail("--tiers " + c.tiers + ": tier " + item + " is named twice", s, kUsageError);
      }
      s.tiers.push_back(static_cast<int>(t - 1));
    }
  }
  for (int t : s.tiers) {
    // The sign of the angle is dropped, so tiers stored with negative angles are judged alike.
    // Angles at 0 or 90 degrees, to within 1e-9, are refused, whether the tier was named or picked
    // as a main.
    double a = std::fabs(s.design.tiers[static_cast<std::size_t>(t)].angle);
    if (a < 1e-9 || a > 90 - 1e-9) return Fail(TierLabel(s.design, t) + " is level or vertical; its angle is not tuned", s);
  }
  if (wantTiers > 0 && static_cast<int>(s.tiers.size()) != wantTiers) {
    return Fail("the map takes two tiers (--tiers PAVILION,CROWN)", s, kUsageError);
  }
  if (s.tiers.empty() && wantTiers >= 0) return Fail("no tier to tune; name some with --tiers", s);
  // Describes the figure once for the footnotes, the messages and the map's title, giving the
  // index and tilts really used and not just those typed.
  s.figureText = "tilt-averaged " + c.figure + " at index " + Fixed(index, 3) +
                 (materialName.empty() ? "" : " (" + materialName + ")") + ", tilts " + tilts + " about " +
                 std::to_string(s.figure.plan.azimuths.size()) + " axes";
  return true;
}

// Re-angled for another material under the meets, keeping the light: the
// figures before and after are traced in the new material.
int RetargetCommand(const LightCommand& c, const std::string& to, const std::string& from) {
  double toIndex = 0, fromIndex = 0;
  std::string toName, fromName;
  // Both materials are looked up before the design is read, so a misspelt name is refused at once.
  if (!IndexOf(to, toIndex, toName)) return kUsageError;
  if (!from.empty() && !IndexOf(from, fromIndex, fromName)) return kUsageError;
  // The figure is traced in the new material, so Prepare gets a copy of the command with that
  // material put in; a --material option has no part in this.
  LightCommand traced = c;
  traced.material = to;
  Setup s;
  if (!Prepare(traced, "-20:20:10", -1, s)) return s.failure;
  // Without --from the design's own index is the starting point. A positive index outside the
  // range and an index that is not there get separate messages below, and both ask for --from.
  if (from.empty()) fromIndex = s.design.refractiveIndex;
  if (fromIndex > 0 && !(fromIndex > 1 && fromIndex < 10)) {
    std::cerr << c.in << ": the design's refractive index " << fromIndex
              << " is not one (above 1, below 10); give --from MATERIAL\n";
    return 1;
  }
  if (!(fromIndex > 0)) {
    std::cerr << c.in << ": the design does not say which index it was cut for; give --from MATERIAL\n";
    return 1;
  }
  if (s.tiers.empty()) {
    // Nothing sloped to turn: only the index the design is cut for changes.
    s.design.refractiveIndex = toIndex;
    return Write(c.in, s.design, c.out);
  }
  RetuneOptions o;
  o.figure = s.figure;
  // --max-evaluations can lower this number but not raise it past 200, so the default of 400 also
  // runs as 200.
  o.maxEvaluations = std::min(c.maxEvaluations, 200);
  if (!c.quiet) {
    o.progress = [](const std::string& stage, int evaluations, double best) {
      if (evaluations == 1 || evaluations % 25 == 0) {
        std::cerr << "facetlight-design: best cut in the " << stage << ": evaluation " << evaluations << ", best "
                  << Fixed(best, 5) << "\n";
      }
    };
  }
  RetuneResult r = Retune(s.design, fromIndex, toIndex, o);
  for (const std::string& w : r.warnings) std::cerr << c.in << ": " << w << "\n";
  if (!r.ok) {
    std::cerr << c.in << ": " << r.error << "\n";
    return 1;
  }
  std::string angles;
  // r.tiers, r.before and r.after run in step, and each tier becomes one entry such as "LABEL
  // 41.00 -> 39.50".
  for (std::size_t k = 0; k < r.tiers.size(); ++k) {
    angles += (k ? ", " : "") + TierLabel(s.design, r.tiers[k]) + " " + Fixed(r.before[k], 2) + " -> " +
              Fixed(r.after[k], 2);
  }
  // Three figures are set side by side: the old angles in the new material, the new angles in the
  // new material, and the design in its own material. The ending depends on r.shifted, which tells
  // how the new angles were reached.
  const std::string note = "Re-angled from index " + Fixed(fromIndex, 3) + " to " + Fixed(toIndex, 3) +
                           (toName.empty() ? "" : " (" + toName + ")") + " under its meets: " + s.figureText +
                           " " + Fixed(r.unchanged, 4) + " unchanged -> " + Fixed(r.retuned, 4) + " re-angled (" +
                           Fixed(r.own, 4) + " in its own material); " + angles + " deg" +
                           (r.shifted ? ", moved by the difference of its best cuts in the two materials."
                                      : ", the best cut found in the new material.");
  // The note travels with the design as a footnote and is also printed, so the file itself records
  // how its angles came about.
  r.design.footnotes.push_back(note);
  std::cout << note << "\n";
  return Write(c.in, r.design, c.out);
}

// Prepares the figure, searches the angles of the chosen tiers, and writes the best design with a
// footnote on what changed. The tilts default to a wider series than the map's. The ranges are
// built in the order of s.tiers, which the report of changes below depends on.
int OptimiseCommand(const LightCommand& c) {
  Setup s;
  if (!Prepare(c, "-30:30:10", 0, s)) return s.failure;
  OptimiseOptions o;
  // The last argument tells RangesAbout whether the tiers are the mains Prepare picked or ones
  // named by the user.
  o.ranges = RangesAbout(s.design, s.tiers, c.range, c.tiers.empty());
  o.maxEvaluations = c.maxEvaluations;
  if (!c.quiet) {
    const bool terminal = ::isatty(2) != 0;
    // The answer for the terminal is captured once, so the system is not asked again at each
    // evaluation. In a log the lines come at evaluations 1, 25, 50 and so on.
    o.progress = [terminal](int evaluations, double best) {
      // On a terminal one line kept up to date; in a log a line now and then.
      if (terminal) {
        std::cerr << "\rfacetlight-design: evaluation " << evaluations << ", best " << Fixed(best, 5) << std::flush;
      } else if (evaluations == 1 || evaluations % 25 == 0) {
        std::cerr << "facetlight-design: evaluation " << evaluations << ", best " << Fixed(best, 5) << "\n";
      }
    };
  }
  OptimiseResult r = Optimise(s.design, LightObjective(s.figure), o);
  // The progress line on a terminal ends without a line break, so one is added before anything
  // else is printed.
  if (!c.quiet && ::isatty(2)) std::cerr << "\n";
  if (!r.ok) {
    std::cerr << c.in << ": " << r.error << "\n";
    return 1;
  }
  std::string changes;
  for (std::size_t k = 0; k < s.tiers.size(); ++k) {
    const int t = s.tiers[k];
    // s.design still holds the old angles, as the tuned ones are in r. The old angle is shown
    // without its sign.
    changes += (k ? ", " : "") + TierLabel(s.design, t) + " " +
               Fixed(std::fabs(s.design.tiers[static_cast<std::size_t>(t)].angle), 2) + " -> " + Fixed(r.angles[k], 2);
  }
  const std::string note = "Angles tuned for " + s.figureText + ": " + Fixed(r.before, 4) + " -> " + Fixed(r.after, 4) +
                           " after " + std::to_string(r.evaluations) + " evaluations (" + r.stop + "); " + changes +
                           " deg.";
  r.design.footnotes.push_back(note);
  // Records the index the angles were tuned at, so a --material given on the command line replaces
  // the design's own index in the written file.
  r.design.refractiveIndex = s.figure.options.refractiveIndex;
  std::cout << note << "\n";
  return Write(c.in, r.design, c.out);
}

// Traces the figure over a grid of two tiers' angles and draws it as a PNG. Asking Prepare for
// exactly two tiers is what makes the indices 0 and 1 into the ranges and tiers below valid.
int AngleMapCommand(const LightCommand& c) {
  Setup s;
  if (!Prepare(c, "-10:10:10", 2, s)) return s.failure;
  std::vector<AngleRange> ranges = RangesAbout(s.design, s.tiers, c.range, c.tiers.empty());
  // hardware_concurrency may return 0 when the number of cores is unknown; the map then runs on
  // one thread.
  const int threads = c.threads > 0 ? c.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto start = std::chrono::steady_clock::now();
  // Stays empty with --quiet and is passed to MapAngles like that.
  std::function<void(int, int)> progress;
  if (!c.quiet) {
    const bool terminal = ::isatty(2) != 0;
    // In a log about ten lines are written: 41 steps make 1681 pairs and a line every 168. For 2
    // steps the division gives 0, and max turns that into 1, as a remainder by zero is undefined.
    // The last pair is reported even when it is no multiple.
    progress = [terminal, step = std::max(1, c.steps * c.steps / 10)](int done, int total) {
      if (terminal) {
        std::cerr << "\rfacetlight-design: " << done << " of " << total << " angles" << std::flush;
      } else if (done % step == 0 || done == total) {
        std::cerr << "facetlight-design: " << done << " of " << total << " angles\n";
      }
    };
  }
  AngleMap map = MapAngles(s.design, LightObjective(s.figure), ranges[0], ranges[1], c.steps, threads, progress);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!c.quiet && ::isatty(2)) std::cerr << "\n";
  std::string fault;
  auto label = [&](int t) { return TierLabel(s.design, t) + ", degrees"; };
  // The title starts with the design's first heading, or with its path if it has none, followed by
  // the description of the figure.
  if (!WriteAngleMapPng(map, c.out, (s.design.headings.empty() ? c.in : s.design.headings[0]) + ": " + s.figureText,
                        label(s.tiers[0]), label(s.tiers[1]), fault)) {
    std::cerr << "facetlight-design: " << c.out << " " << fault << "\n";
    return 1;
  }
  (c.out == core::kStandardOutput ? std::cerr : std::cout) << c.out << ": " << c.steps << " x " << c.steps << " angles in " << Fixed(seconds, 1) << " s on " << threads
            << " threads\n";
  return 0;
}


}  // namespace light_commands

}  // namespace

// Parses the options, checks the outputs against the inputs, then runs the first command that
// matches, in this order: sheet or gear, dump, report, meets, angle, optimise or map, retarget,
// and plain conversion last. Each branch checks its own IN and OUT, since the parser treats both
// as optional.
int main(int argc, char** argv) {
  // Set up before parsing, and so before any output is begun: the writers work on a file beside
  // the output and rename it at the end, and a signal can arrive in between.
  core::RemoveTemporariesOnSignals();
  CLI::App app{
      "Builds a stone file from a faceting design, converts designs, reports their proportions and weight,\n"
      "or prints a stone file as text.\n"
      "  facetlight-design IN OUT [--width MM]  (IN: .asc, .gem or .XYZ; OUT: .XYZ, .asc, .gem, .stl or .obj)\n"
      "  facetlight-design IN.asc OUT.XYZ\n"
      "  facetlight-design --report IN [--json] [--width MM (--material NAME | --sg GRAVITY)]\n"
      "  facetlight-design --retarget MATERIAL [--from MATERIAL] IN OUT\n"
      "  facetlight-design --optimise IN OUT [--tiers LIST] [--range DEG] [--figure NAME] [--tilts A1:A2:STEP]\n"
      "  facetlight-design --meets IN   (the cutting order and each tier's meet)\n"
      "  facetlight-design --angle TIER=DEG [--angle TIER=DEG ...] IN OUT\n"
      "  facetlight-design --angle-map FILE.png IN [--tiers P,C] [--steps N] [--threads N] [--figure NAME]\n"
      "  facetlight-design --sheet IN OUT.pdf|.svg|.png [--paper a4|letter] [--gear N] [--width MM --material NAME]\n"
      "  facetlight-design --gear N IN OUT\n"
      "  facetlight-design --dump FILE.XYZ",
      "facetlight-design"};
  app.set_version_flag("--version", std::string("facetlight-design ") + FACETLIGHT_VERSION, "show the version and end");
  app.footer(core::kExitStatusHelp);
  std::string dump, in, out;
  bool report = false;
  ReportOptions ro;
  app.add_option("--dump", dump, "check the stone file FILE and print it as text")->type_name("FILE.XYZ");
  app.add_flag("--report", report, "print the design's proportions, main angles, facets and volume");
  app.add_flag("--json", ro.json, "the report as JSON");
  // Ranges let nan through (it compares false both ways): finite first.
  const CLI::Validator finite([](std::string& text) { return core::NotFinite(text); }, "", "finite");
  app.add_option("--width", ro.widthMm, "girdle width in millimetres, for the weight or a mesh (default 10)")
      ->check(finite)
      ->check(CLI::Range(0.001, 1000.0));
  app.add_option("--sg", ro.sg, "specific gravity of the material, for the weight")
      ->check(finite)
      ->check(CLI::Range(0.1, 30.0));
  // One option serves several commands. The report reads it for the gravity, the sheet for gravity
  // and index, and the optimiser and the map for the index; main copies it into their settings
  // below.
  app.add_option("--material", ro.material, "a material of the materials table (its specific gravity, its index)");
  std::string retarget, from;
  app.add_option("--retarget", retarget, "re-angle the design for another material (a name or an index)")
      ->type_name("MATERIAL");
  app.add_option("--from", from, "the material the design was cut for (default: its own index)")
      ->type_name("MATERIAL");
  bool optimise = false, meets = false;
  std::vector<std::string> angleSettings;
  app.add_flag("--meets", meets, "print the cutting order and the meet each tier is cut to");
  // One value per --angle and no extra arguments, so that in "--angle 3=41 IN OUT" the two file
  // names are not swallowed as further settings. TakeAll gathers the values when the option is
  // repeated.
  app.add_option("--angle", angleSettings, "set a tier's angle, TIER=DEG (repeatable); later tiers follow their meets")
      ->type_name("TIER=DEG")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  std::string angleMap;
  light_commands::LightCommand lc;
  app.add_flag("--optimise", optimise, "tune tier angles for the most of a tilt-averaged figure (IN OUT.asc)");
  app.add_option("--angle-map", angleMap, "draw a tilt-averaged figure over two tiers' angles as a PNG")
      ->type_name("FILE.png");
  app.add_option("--figure", lc.figure, "the figure to tune for or map (default iso_head_shadow)");
  app.add_option("--tilts", lc.tilts, "tilts averaged over, A1:A2:STEP (default -30:30:10; map -10:10:10)");
  app.add_option("--tiers", lc.tiers, "tiers to tune or map, by number from 1 (default the pavilion and crown mains)")
      ->type_name("LIST");
  app.add_option("--range", lc.range, "degrees either side of each tier's angle (default 5)")
      ->check(finite)
      ->check(CLI::Range(0.01, 45.0));
  app.add_option("--head-shadow", lc.headShadow, "head-shadow angle in degrees (default 10)")
      ->check(finite)
      ->check(CLI::Validator(
          [](std::string& text) { return core::NumberFault(text, light::HeadShadowFault); }, light::HeadShadowRange(),
          "head shadow"));
  app.add_option("--steps", lc.steps, "angles per axis of the map (default 41)")->check(CLI::Range(2, 401));
  app.add_option("--threads", lc.threads, "threads for the map (default all cores)")
      ->check(CLI::Validator([](std::string& text) { return core::NumberFault(text, core::ThreadsFault); }, "", "threads"));
  app.add_option("--max-evaluations", lc.maxEvaluations, "most designs the optimiser traces (default 400)")
      ->check(CLI::Range(1, 100000));
  // The threshold and the depth have no check here. Prepare tests the pair together through
  // StoppingFault before anything is traced.
  app.add_option("--threshold", lc.threshold,
                 "light model: share of all the light below which a beam is followed as one ray (default " +
                     [] {
                       char text[32];
                       std::snprintf(text, sizeof text, "%g", light::Options{}.weightThreshold);
                       return std::string(text);
                     }() + ")")
      ->type_name("SHARE");
  app.add_option("--depth", lc.depth, "light model: internal hits a path is followed for (default " +
                                          std::to_string(light::Options{}.depthLimit) + ")")
      ->type_name("N");
  app.add_flag("--quiet", lc.quiet, "no progress on standard error");
  bool sheet = false;
  SheetOptions so;
  app.add_flag("--sheet", sheet, "draw the cutting sheet of IN as OUT (.pdf, .svg or .png)");
  app.add_option("--paper", so.paper, "the sheet's paper: a4 (default) or letter");
  // The range starts at 1, which leaves 0 free to mean that the design keeps its own gear.
  app.add_option("--gear", so.gear, "put the design on an index gear of N teeth: nearest index and cheater per facet")
      ->type_name("N")
      ->check(CLI::Range(1, 32767));
  app.add_option("design", in, "the design to read: .asc, .gem or a stone .XYZ")->type_name("IN");
  app.add_option("stone", out, "the stone (.XYZ) or design (.asc, .gem) to write, replaced whole or left alone")
      ->type_name("OUT");
  try {
    // Help and version requests also arrive as exceptions. app.exit prints what is due and returns
    // 0 for those; its other codes are all turned into the one usage status.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kUsageError;
  }
  {
    // Checked before any work: an output never takes the place of the design read.
    const std::string fault =
        core::OutputsFault({{"", out}, {"--angle-map", angleMap}}, {in, dump});
    if (!fault.empty()) {
      std::cerr << "facetlight-design: " << fault << "\n";
      return 1;
    }
  }
  // The option is counted because an empty text is also how a missing --retarget looks. Without
  // this test, an empty value would fall through to a plain conversion.
  if (app.count("--retarget") > 0 && retarget.empty()) {
    std::cerr << "facetlight-design: --retarget \"\": give a material's name or an index\n";
    return kUsageError;
  }
  // --paper alone also enters this branch, just to be refused with a message of its own. When
  // --sheet and --gear come together the sheet is drawn on that gear and no design is written.
  if (sheet || so.gear > 0 || app.count("--paper") > 0) {
    if (!dump.empty() || report || optimise || !angleMap.empty() || !retarget.empty()) {
      std::cerr << "facetlight-design: --sheet and --gear go with no other command\n";
      return kUsageError;
    }
    if (in.empty() || out.empty()) {
      std::cerr << "facetlight-design: " << (sheet ? "--sheet takes a design and the sheet to write (IN OUT.pdf)"
                                                   : "--gear N takes a design and the design to write (IN OUT.asc)")
                << "\n";
      return kUsageError;
    }
    if (!sheet && app.count("--paper") > 0) {
      std::cerr << "facetlight-design: --paper goes with --sheet\n";
      return kUsageError;
    }
    so.widthMm = ro.widthMm;
    so.sg = ro.sg;
    so.material = ro.material;
    return sheet ? SheetCommand(in, out, so) : GearCommand(in, out, so.gear);
  }
  if (!dump.empty()) {
    if (!in.empty() || report) {
      std::cerr << "facetlight-design: --dump takes one stone file and nothing else\n";
      return kUsageError;
    }
    return Dump(dump);
  }
  if (report) {
    if (in.empty() || !out.empty()) {
      std::cerr << "facetlight-design: --report takes one design\n";
      return kUsageError;
    }
    return Report(in, ro);
  }
  if (meets) {
    if (in.empty() || !out.empty()) {
      std::cerr << "facetlight-design: --meets takes one design\n";
      return kUsageError;
    }
    return MeetsCommand(in);
  }
  if (!angleSettings.empty()) {
    if (in.empty() || out.empty()) {
      std::cerr << "facetlight-design: --angle takes a design and the design to write (IN OUT.asc)\n";
      return kUsageError;
    }
    return AngleCommand(in, out, angleSettings);
  }
  // The optimiser writes to OUT, while the map's output is the value of --angle-map itself and OUT
  // has to be left out. Each branch fills lc.out accordingly before it runs.
  if (optimise || !angleMap.empty()) {
    lc.in = in;
    lc.material = ro.material;
    if (optimise) {
      if (in.empty() || out.empty() || !angleMap.empty()) {
        std::cerr << "facetlight-design: --optimise takes a design and the design to write (IN OUT.asc)\n";
        return kUsageError;
      }
      lc.out = out;
      return light_commands::OptimiseCommand(lc);
    }
    if (in.empty() || !out.empty()) {
      std::cerr << "facetlight-design: --angle-map FILE.png takes one design\n";
      return kUsageError;
    }
    lc.out = angleMap;
    return light_commands::AngleMapCommand(lc);
  }
  if (!retarget.empty()) {
    if (in.empty() || out.empty()) {
      std::cerr << "facetlight-design: --retarget takes a design and the design to write (IN OUT.asc)\n";
      return kUsageError;
    }
    lc.in = in;
    lc.out = out;
    return light_commands::RetargetCommand(lc, retarget, from);
  }
  // No command was given, so both names are needed for a conversion.
  if (in.empty() || out.empty()) {
    std::cerr << "facetlight-design: give a design and a stone file (IN.asc OUT.XYZ), or --dump FILE.XYZ;"
                 " --help tells more\n";
    return kUsageError;
  }
  return Convert(in, out, ro.widthMm);
}
