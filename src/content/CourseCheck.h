#pragma once
#include "content/Content.h"

// The checks of the courses' geometry, in the order CheckContent runs them between the others.
namespace content::check {

/// Sizes and placements first: everything after relies on them.
void CheckCourseLimits(const Content& c);
void CheckTrees(const Content& c);
void CheckMaps(const Content& c);
void CheckFloors(const Content& c, const std::vector<FloorDef>& floors, const std::string& list);
void CheckStairs(const Content& c);
/// Every course a difficulty row can draw: its stairs lead onto the floor above within the racers' reach.
void CheckCourses(const Content& c);
void CheckSpawns(const Content& c);
/// After the tables: a row's stair count is its own limit, reported before the rails beside the stairs.
void CheckAllRails(const Content& c);

}  // namespace content::check
