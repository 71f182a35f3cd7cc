// The BVH reader on files written here: joint list, frame matrices, the report, limbs, and the
// damaged files it refuses or repairs.
#include "scene/toolkit/bvh_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/test_support.h"

namespace {
// A root with 6 channels, a chain of joints with 3 channels each, an end site on the last.
std::string chain_bvh(const char* const* names, int joints, int frames, const char* declared_frames = nullptr) {
  // The root takes the first six values of each row, positions before turns.
  std::string s = "HIERARCHY\nROOT hip\n{\n OFFSET 0 0 0\n CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
  // Each joint opens inside the one before and its brace stays open. The y offset is the joint's
  // place in the chain, 1, 2, 3 and so on, so a test can tell joints apart by their rest matrix.
  for (int j = 0; j < joints; ++j)
    s += "JOINT " + std::string(names[j]) + "\n{\n OFFSET 0 " + std::to_string(j + 1) + " 0\n CHANNELS 3 Zrotation Xrotation Yrotation\n";
  s += "End Site\n{\n OFFSET 0 1 0\n}\n";
  // One closing brace for each joint left open above; the root's own brace comes with the MOTION
  // line.
  for (int j = 0; j < joints; ++j) s += "}\n";
  // declared_frames lets the header disagree with the rows that follow, for instance "500" over
  // three rows.
  s += "}\nMOTION\nFrames: " + (declared_frames ? std::string(declared_frames) : std::to_string(frames)) +
       "\nFrame Time: 0.0333333\n";
  for (int f = 0; f < frames; ++f) {
    // Column v of row f holds f + v, so row 0 begins 0 1 2. A row has 6 + 3 * joints values, 18
    // for four joints.
    for (int v = 0; v < 6 + 3 * joints; ++v) s += std::to_string(f + v) + " ";
    s += "\n";
  }
  return s;
}

// Joint names that load without limb files beside them, unlike "LeftElbow" in the limb test.
const char* const plain_names[] = {"abdomen", "chest", "neck", "head"};

// For files that load: a refusal would throw out of here with stdout still captured.
std::string load_report(const std::string& path, const std::string& text) {
  testsup::write_file(path, text);
  testing::internal::CaptureStdout();
  bvh_motion m(path);
  return testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(SceneBvh, StandardFileAndReport) {
  testsup::ScratchDir dir;
  testsup::write_file("x.bvh", chain_bvh(plain_names, 4, 2));
  testing::internal::CaptureStdout();
  bvh_motion m("x.bvh");
  // framesNum is 3 for two rows of data, because the rest frame is counted too. The bodyparts
  // figure is not the length of the joint list, which is 5 here.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "File \"x.bvh\" found.\n0\nframesNum = 3\nframetime = 0.0333333\n3 bodyparts\n");
  // The hip and the four chained joints, each parent ahead of its child. The end site is not
  // listed, or there would be six.
  ASSERT_EQ(m.joints.size(), 5u);
  const char* order[] = {"hip", "abdomen", "chest", "neck", "head"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m.joints[i]->name, order[i]);
    EXPECT_EQ(m.joints[i]->frames.size(), 3u);
  }
  EXPECT_EQ(m.frame_count, 3);
  // Two rows of 18 values each.
  EXPECT_EQ(m.values_read, 36);
  EXPECT_FLOAT_EQ(m.frame_time, 0.0333333f);
  // The end site can be reached only as a child of the last joint. It has no name and no channels,
  // so it keeps its rest matrix alone and gets no frame per row.
  const bvh_joint* end = m.joints[4]->children[0].get();
  EXPECT_TRUE(end->name.empty());
  EXPECT_EQ(end->frames.size(), 1u);
  EXPECT_EQ(end->frames[0][13], 1.0f);  // rest matrix: the offset
  EXPECT_EQ(m.joints[2]->frames[0][13], 2.0f);
  // Frame 1 of the root: position values 0, 1, 2 in elements 12 to 14.
  EXPECT_EQ(m.joints[0]->frames[1][12], 0.0f);
  EXPECT_EQ(m.joints[0]->frames[1][13], 1.0f);
  EXPECT_EQ(m.joints[0]->frames[1][14], 2.0f);
  // The tree is owned from root downwards; the joint list holds plain pointers into it, which are
  // good only while the motion lives.
  EXPECT_EQ(m.root.get(), m.joints[0]);
  EXPECT_EQ(m.joints[1]->parent, m.root.get());
}

TEST(SceneBvh, ChannelsAndFrameCounts) {
  testsup::ScratchDir dir;
  const std::string head = "ROOT r\n{\nOFFSET 0 0 0\nCHANNELS ";
  const std::string tail = "\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\nMOTION\nFrames: 1\nFrame Time: 0.1\n";
  // This file and the next give the same turns, X 10, Y 20, Z 30, with the columns in a different
  // order. Equal matrices show that the column order decides only which value goes to which axis,
  // not the order in which the turns are applied.
  testsup::write_file("a.bvh", head + "3 Xrotation Yrotation Zrotation" + tail + "10 20 30\n");
  testsup::write_file("b.bvh", head + "3 Zrotation Xrotation Yrotation" + tail + "30 10 20\n");
  // Four channels are announced but five words follow. The values 10 90 0 0 must land on
  // Yposition, Zrotation, Xrotation and Yrotation; if "bogus" took a value, they would shift by
  // one.
  testsup::write_file("z.bvh", head + "4 Yposition Zrotation bogus Xrotation Yrotation" + tail + "10 90 0 0\n");
  testing::internal::CaptureStdout();
  bvh_motion a("a.bvh"), b("b.bvh"), z("z.bvh");
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.root->frames[1][i], b.root->frames[1][i]) << i;
  // The unknown word is skipped without counting; the fourth known channel ends the list.
  ASSERT_EQ(z.root->channels.size(), 4u);
  EXPECT_EQ(z.root->channels[1], Zrotation);
  const scene_mat4& f = z.root->frames[1];
  EXPECT_EQ(f[13], 10.0f);
  // Uses the rounded pi 3.141593 and the same narrowing to float, since the elements below are
  // compared exactly and a finer pi would change the last bits.
  const float rad = static_cast<float>(static_cast<double>(90.0f) * 3.141593 / 180.0);
  EXPECT_EQ(f[0], std::cos(rad));
  EXPECT_EQ(f[1], std::sin(rad));
  EXPECT_EQ(f[4], -std::sin(rad));
  EXPECT_EQ(f[5], std::cos(rad));

  // "Frames:" announces 500 over three frames of data; the data decides.
  testsup::write_file("c.bvh", chain_bvh(plain_names, 2, 3, "500"));
  testing::internal::CaptureStdout();
  bvh_motion c("c.bvh");
  testing::internal::GetCapturedStdout();
  // Three rows and the rest frame. Every joint must have as many matrices as frame_count says, or
  // indexing by frame would run past the end.
  EXPECT_EQ(c.frame_count, 4);
  for (const bvh_joint* j : c.joints) EXPECT_EQ(j->frames.size(), 4u);
}

TEST(SceneBvh, LimbsFromTheirFiles) {
  testsup::ScratchDir dir;
  const char* const names[] = {"Chest", "lShldr", "LeftElbow"};
  const std::string text = chain_bvh(names, 3, 1);
  testsup::write_file("x.bvh", text);
  testing::internal::CaptureStdout();
  // Of the three names only LeftElbow asks for a file here. With that file missing, the whole
  // motion is refused, after the "found" line has already been printed.
  EXPECT_THROW(bvh_motion("x.bvh"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "File \"x.bvh\" found.\n0\nfile \"Other/obj/leftforearm.obj\" not found\n");
  // An empty file is enough: the limb needs the file to be there, not to hold any geometry.
  testsup::write_file("Other/obj/leftforearm.obj", "");
  testing::internal::CaptureStdout();
  bvh_motion m("x.bvh");
  testing::internal::GetCapturedStdout();
  // Indices are one ahead of the names array, because joint 0 is the hip: 1 is Chest, 2 is lShldr,
  // 3 is LeftElbow.
  EXPECT_EQ(m.joints[1]->limb, nullptr);
  EXPECT_EQ(m.joints[2]->limb, nullptr);
  ASSERT_NE(m.joints[3]->limb, nullptr);
  EXPECT_EQ(m.joints[3]->limb->transform[10], 1.0f);
  EXPECT_EQ(m.root->limb, nullptr);

  testing::internal::CaptureStdout();
  EXPECT_THROW(bvh_motion("none.bvh"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File \"none.bvh\" not found.\n");
}

TEST(SceneBvh, DamagedFilesAreRefusedOrRepaired) {
  testsup::ScratchDir dir;
  // 300 open joints with no closing braces and no motion. The refusal must name the depth, so it
  // has to come while the joints are still being read.
  std::string deep = "ROOT r\n{\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
  for (int i = 0; i < 300; ++i) deep += "JOINT j\n{\n";
  // The first field is both the label of the case and the exact reason the reader must print.
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"OFFSET before ROOT", "OFFSET 1 2 3\nROOT r\n"},
      {"CHANNELS before ROOT", "CHANNELS 3 Xrotation\n"},
      {"JOINT before ROOT", "JOINT a\n{\n}\n"},
      {"End Site before ROOT", "End Site\n"},
      {"frame time before ROOT", "MOTION\nFrames: 1\nFrame Time: 0.1\n1 2 3\n"},
      {"a second ROOT", "ROOT a\n{\n}\nROOT b\n"},
      {"joints nested too deep", deep},
      {"a joint after the motion", chain_bvh(plain_names, 1, 1) + "JOINT late\n"},
  };
  for (const auto& c : refused) {
    testsup::write_file("bad.bvh", c.text);
    testing::internal::CaptureStdout();
    EXPECT_THROW(bvh_motion("bad.bvh"), fileNotFound) << c.what;
    // Read in every round, even after a throw: googletest allows one stdout capture at a time, and
    // the next round starts another.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("File \"bad.bvh\" refused: " + std::string(c.what) + ".\n"), std::string::npos) << out;
  }

  // A listed joint without channels takes identity frames; an unfinished last frame is dropped.
  const std::string bare =
      "ROOT r\n{\nCHANNELS 3 Zrotation Xrotation Yrotation\nJOINT a\n{\nOFFSET 0 2 0\nJOINT b\n{\n"
      "CHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\n}\n}\n}\n}\nMOTION\nFrames: 3\nFrame Time: 0.1\n"
      "1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16\n";
  testsup::write_file("bare.bvh", bare);
  testing::internal::CaptureStdout();
  bvh_motion m("bare.bvh");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(m.joints.size(), 3u);
  // The header says 3 and there are three rows, but the last holds 4 of its 6 values and is
  // dropped. Two full rows and the rest frame make 3.
  EXPECT_EQ(m.frame_count, 3);
  scene_mat4 identity;
  identity.set_identity();
  for (const bvh_joint* j : m.joints) EXPECT_EQ(j->frames.size(), 3u) << j->name;
  // Joint "a" has the offset 0 2 0, yet its motion frames are plain identity: the offset is not
  // carried into them.
  EXPECT_TRUE(m.joints[1]->frames[1] == identity);
  EXPECT_TRUE(m.joints[1]->frames[2] == identity);
  scene_mat4 second;
  second.set_identity();
  // Row two is 7 to 12. The root takes 7 8 9 and "a" takes nothing, so "b" gets 10 11 12 as Z, X,
  // Y. The angles are negated because the matrix's rotate calls turn the opposite way to the
  // file's angles.
  second.rotate_z(-static_cast<float>(10.0 * 3.141593 / 180.0));
  second.rotate_x(-static_cast<float>(11.0 * 3.141593 / 180.0));
  second.rotate_y(-static_cast<float>(12.0 * 3.141593 / 180.0));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.joints[2]->frames[2][i], second[i], 1e-6f) << i;

  // No frames at all: nothing to divide by.
  EXPECT_EQ(load_report("empty.bvh", ""), "File \"empty.bvh\" found.\nframesNum = 0\nframetime = 0\n0 bodyparts\n");
  // A root without channels leaves no place for the values 1 2 3. The frame count stays 0, without
  // even a rest frame counted, while the frame time is still reported.
  EXPECT_EQ(load_report("leaf.bvh", "ROOT r\n{\n}\nMOTION\nFrame Time: 0.5\n1 2 3\n"),
            "File \"leaf.bvh\" found.\nframesNum = 0\nframetime = 0.5\n0 bodyparts\n");
}
