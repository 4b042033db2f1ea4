// Field-by-field comparison of two configurations, for the configuration tests.
#pragma once
#include <gtest/gtest.h>

#include "config/config_file.h"

// Uses EXPECT throughout, so one call reports every field that differs instead of stopping at the
// first. A field added to zcfg::Configuration goes unchecked until it gets a line here.
inline void expect_same_configuration(const zcfg::Configuration& actual, const zcfg::Configuration& expected) {
  EXPECT_EQ(actual.text, expected.text);
  EXPECT_EQ(actual.code3, expected.code3);
  EXPECT_EQ(actual.code2, expected.code2);
  EXPECT_EQ(actual.code1, expected.code1);
  EXPECT_EQ(actual.unit_names, expected.unit_names);
  EXPECT_EQ(actual.caution_word, expected.caution_word);
  EXPECT_EQ(actual.prompts, expected.prompts);
  EXPECT_EQ(actual.file_kind_names, expected.file_kind_names);
  EXPECT_EQ(actual.default_directory, expected.default_directory);
  EXPECT_EQ(actual.reenter_suffix, expected.reenter_suffix);
  EXPECT_EQ(actual.plot_background, expected.plot_background);
  EXPECT_EQ(actual.plot_frame, expected.plot_frame);
  // The rows are compared member by member, so a failure names both the row, counted from 1, and
  // the member that differs.
  for (std::size_t i = 0; i < expected.prefixes.size(); ++i) {
    EXPECT_EQ(actual.prefixes[i].letter, expected.prefixes[i].letter) << "prefix row " << i + 1;
    EXPECT_EQ(actual.prefixes[i].bound, expected.prefixes[i].bound) << "prefix row " << i + 1;
    EXPECT_EQ(actual.prefixes[i].power, expected.prefixes[i].power) << "prefix row " << i + 1;
  }
  EXPECT_EQ(actual.constants, expected.constants);
  EXPECT_EQ(actual.connection_labels, expected.connection_labels);
}
