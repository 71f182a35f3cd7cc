// A small walking figure for the animated-figure code: a BVH motion whose legs swing by frame,
// with the joint names of both part layouts, and a part mesh of nineteen boxes, one per group.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

// Each motion line must carry one value per declared channel, in joint order: 6 for the hip, 12
// for the chain and 6 for the leg, 24 in all. A new joint needs three more.
inline std::string gen_walking_bvh(int frames) {
  const char* const chain[] = {"abdomen", "chest", "neck", "head"};
  std::string s =
      "HIERARCHY\nROOT hip\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
  for (const char* n : chain)
    s += "JOINT " + std::string(n) + "\n{\nOFFSET 0 5 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
  // Closes the end site and the four chain joints but leaves the hip open, so lThigh becomes its
  // child.
  s += "End Site\n{\nOFFSET 0 3 0\n}\n}\n}\n}\n}\n";
  s += "JOINT lThigh\n{\nOFFSET 3 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nJOINT lShin\n{\nOFFSET 0 -15 0\n"
       "CHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 -15 0\n}\n}\n}\n}\nMOTION\nFrames: " +
       std::to_string(frames) + "\nFrame Time: 0.04\n";
  for (int f = 0; f < frames; ++f) {
    char line[256];
    // Degrees for the thigh's Zrotation, with half for the shin: frame 1 writes 14.38 and 7.19.
    const double swing = 30 * std::sin(f * 0.5);
    std::snprintf(line, sizeof line, "0 30 0 0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  %.2f 0 0  %.2f 0 0\n", swing,
                  swing / 2);
    s += line;
  }
  return s;
}

inline std::string gen_figure_parts_obj() {
  std::string s;
  // Corner bits 0, 1 and 2 pick the x, y and z side. Neighbours in a quad differ in one bit, so
  // its outline never crosses itself.
  const int q[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (int g = 0; g < 19; ++g) {
    // OBJ indices start at 1 and run on across objects, so box 2 begins with "f 17 18 20 19".
    const int b = g * 8;
    for (int c = 0; c < 8; ++c) {
      char v[64];
      std::snprintf(v, sizeof v, "v %g %g %g\n", (c & 1) ? 0.05 : -0.05, (c & 2) ? 0.1 : -0.1, (c & 4) ? 0.05 : -0.05);
      s += v;
    }
    s += "o part" + std::to_string(g) + "\n";
    for (const auto& f : q)
      s += "f " + std::to_string(b + f[0] + 1) + " " + std::to_string(b + f[1] + 1) + " " + std::to_string(b + f[2] + 1) +
           " " + std::to_string(b + f[3] + 1) + "\n";
  }
  return s;
}
