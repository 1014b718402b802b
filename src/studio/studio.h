#pragma once

// The studio's state and every action a user takes, without any window:
// the design browser, opening files, the pose, the lighting model and
// material, tuning the tiers of an .asc design, comparing with a pinned
// design, the tilt curves, and export. The window only turns mouse and keys
// into these calls and draws what they leave.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "studio/design_file.h"
#include "studio/geometry.h"
#include "studio/scene.h"

namespace studio {

inline constexpr double kBlinkSeconds = 2.0;

class Studio {
 public:
  // Opens the folder in the browser and its first design.
  explicit Studio(const std::string& folder);

  // Designs. A failed open leaves the current design and tells why.
  bool OpenFolder(const std::string& folder);
  bool Open(const std::string& path);  // a file, or a folder for the browser
  const std::string& folder() const { return folder_; }
  const std::vector<BrowserEntry>& entries() const { return entries_; }
  const LoadedDesign* design() const { return current_.get(); }
  std::shared_ptr<const LoadedDesign> designShared() const { return current_; }
  const std::string& message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }

  // Pose. Degrees for tilt and for turn (turning by the gear's step per index).
  const Pose& pose() const { return pose_; }
  void SetPose(const Pose& pose);
  void Drag(double tiltDegrees, double turnDegrees);
  void Zoom(double wheelSteps);
  void StepTilt(int steps);   // one degree a step
  void StepIndex(int steps);  // one index position a step
  void FaceUp();  // tilt 0, index 0, zoom 1
  int gear() const;

  // Facets: the one under the pointer (a point of the picture plane), and
  // the one made to blink by a click; times in seconds.
  void Hover(std::optional<Vec2> point);
  int hovered() const { return hovered_; }
  std::optional<FacetLabel> hoveredLabel() const;
  void Click(Vec2 point, double now);
  int blinkFacet() const { return blink_; }
  bool BlinkLit(double now) const;
  bool Blinking(double now) const;  // within the blink's seconds

  // Lighting and material.
  const Shading& shading() const { return shading_; }
  // The wireframe or a registry model by name; false, with a message, for neither.
  bool SetModel(const std::string& name);
  // A preset (by key or alias) sets its index at the D line; a bare index ("2.42")
  // is the free index; false, with a message, for neither.
  bool SetMaterial(const std::string& key);
  void SetRefractiveIndex(double n);
  void SetHeadShadow(double degrees);
  void SetOutline(bool on);
  void SetShadowInPicture(bool on);
  // The lamps of the fire picture, by preset name.
  bool SetSpots(const std::string& preset);

  // Tuning an .asc design: every change builds the stone again; a change the
  // builder refuses leaves the last good stone and tells why.
  bool tunable() const { return current_ && current_->fromAsc; }
  // A sloped tier turned keeps its meets: the tiers cut after it follow
  // (design/meets.h); a change no meet can follow is refused with the
  // reason. With keepMeets off the tier turns alone.
  bool SetTierAngle(int tier, double degrees);
  void SetKeepMeets(bool on) { keepMeets_ = on; }
  bool keepMeets() const { return keepMeets_; }
  bool SetTierDistance(int tier, double distance);
  bool tuned() const { return tuned_; }
  bool SaveAsc(const std::string& path);

  // Compare: the pinned design is shown beside the current one at the same
  // pose and lighting.
  void Pin();
  void Unpin();
  const LoadedDesign* pinned() const { return pinned_.get(); }
  std::shared_ptr<const LoadedDesign> pinnedShared() const { return pinned_; }

  // Tilt curves along the current turn.
  const CurveRange& curveRange() const { return range_; }
  // A range it cannot trace is refused, with the message saying why, and the
  // curves keep theirs.
  bool SetCurveRange(const CurveRange& range);
  bool FigureShown(const std::string& key) const;
  void ShowFigure(const std::string& key, bool on);
  // Turns the stone to the pose of a point of the curves, for as long as the
  // pointer stays on them: LeaveCurves gives back the pose from before.
  void HoverCurvePoint(const TiltCurves& curves, std::size_t point);
  void LeaveCurves();

  // Synchronous work, for export and for callers without a worker.
  Frame CurrentFrame() const;
  std::optional<Frame> PinnedFrame() const;
  TiltCurves CurrentCurves() const;
  std::optional<TiltCurves> PinnedCurves() const;

  // Writes NAME.png, NAME.svg (the picture), NAME-figures.csv/.json and
  // NAME-curves.csv/.json/.svg/.png into the folder; returns the files
  // written, empty (with the message set) on failure.
  std::vector<std::string> Export(const std::string& folder);

  // Bumped whenever what the curves depend on changes (design, lighting,
  // range, turn): a worker computes them again only then.
  unsigned curveVersion() const { return curveVersion_; }

 private:
  void Tell(std::string text, bool error);
  void Adopt(std::shared_ptr<const LoadedDesign> design);
  bool Tune(const design::Design& changed);
  void Place(const Pose& pose);
  void SetTurn(double turn);

  std::string folder_;
  std::vector<BrowserEntry> entries_;
  std::shared_ptr<const LoadedDesign> current_;
  std::shared_ptr<const LoadedDesign> pinned_;
  std::shared_ptr<const LoadedDesign> opened_;  // as opened, before any tuning
  std::string message_;
  bool messageIsError_ = false;
  Pose pose_;
  int hovered_ = 0;
  int blink_ = 0;
  double blinkStart_ = 0.0;
  Shading shading_;
  bool tuned_ = false;
  bool keepMeets_ = true;
  bool indexChosen_ = false;
  CurveRange range_;
  std::optional<Pose> poseBeforeCurves_;
  std::map<std::string, bool> hidden_;
  unsigned curveVersion_ = 0;
};

}  // namespace studio
