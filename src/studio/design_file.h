#pragma once

// Designs as the studio holds them: a stone read from a .XYZ file or built
// from an .asc or .gem design (which can then be tuned), with what the panel
// shows.

#include <memory>
#include <string>
#include <vector>

#include "design/design.h"
#include "light/solid.h"
#include "stone/stone.h"
#include "studio/geometry.h"

namespace studio {

struct LoadedDesign {
  std::string path;
  std::string fileName;
  std::string title;              // first heading, else the file name
  bool fromAsc = false;           // tiers known (.asc, .gem): can be tuned and saved
  design::Design design;          // when fromAsc
  std::vector<design::FacetOrigin> origins;  // when fromAsc, one per facet from facet 1
  std::shared_ptr<const stone::StoneData> stone;
  std::shared_ptr<const light::Stone> lightStone;  // the same stone for the light model
  double radius = 1.0;            // StoneRadius of the stone
  double faceUpArea = 0.0;        // of the outline seen face up, stone units^2
  std::vector<std::string> warnings;
};

struct LoadResult {
  std::shared_ptr<const LoadedDesign> design;  // set when it worked
  std::string error;                           // a whole sentence naming the file
};

// Reads a .asc, .gem or .XYZ file (by its extension, in any letter case).
LoadResult LoadDesign(const std::string& path);
// The design of `base` with changed tiers, built again; base is untouched.
LoadResult Rebuild(const LoadedDesign& base, const design::Design& changed);

struct FacetLabel {
  int number = 0;
  std::string tier;  // the tier's name, or where it lies when the file names none
  double angle = 0.0;  // degrees from the girdle plane; negative on the pavilion
  double index = 0.0;  // index position
};
FacetLabel LabelFacet(const LoadedDesign& design, int facet);
// Facets of the stone tables, or of the light model's solid without them.
int FacetCount(const LoadedDesign& design);
// The facing facet under a point of the picture, or 0.
int FacetUnder(const LoadedDesign& design, const light::ViewFrame& view, Vec2 point);

struct BrowserEntry {
  std::string path;
  std::string label;  // path relative to the folder
};
// The .asc, .gem and .XYZ files in a folder and its sub-folders (two levels deep),
// sorted by label. Empty, with `error` set, when it is no readable folder.
std::vector<BrowserEntry> ListDesigns(const std::string& folder, std::string& error);

}  // namespace studio
