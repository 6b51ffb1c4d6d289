// The index, counting, the next and the random choice.
#include <gtest/gtest.h>

#include "kit.h"

namespace {

// Checks how a quote number is chosen and how the index file remembers it between runs. A missing
// index is first created by counting separators in the quote file; the choice then reads the count
// and the last number, takes the next or a random quote, and writes both numbers back. Tests that
// supply their own index need no quote file, which lets them set count and last number freely. The
// time passed in seeds the random draw, so the results are repeatable.
const std::string mark = "\xe2\x96\xa0 ";

// The index as a selection rewrites it, with numbers at least 5 wide. A longer one such as -25536
// widens its field instead of being cut.
std::string padded(int count, int last) {
  char text[128];
  std::snprintf(text, sizeof text,
                "%5d   Number of quote in file\r\n%5d   Last quote read\r\n", count, last);
  return text;
}

// Runs getpos under capture and returns its choice. If the run fails, the number stays 0 and the
// status check reports it; 0 alone is no sign of failure, since an index can lead to it.
std::int16_t chosen(kit &k, std::time_t now = 0) {
  std::int16_t number = 0;
  consolerun run = capture([&] { number = getpos(k.cfg, now); });
  EXPECT_EQ(run.status, 0) << run.transcript;
  return number;
}

// Pins the exact sequence, because a different generator would change which quote a given time
// selects. Seed 1 yields what seed 0 yields one draw later.
TEST(Generator, CheckValues) {
  quoterandom zero(0);
  EXPECT_EQ(zero.draw(), 0);
  EXPECT_EQ(zero.draw(), 346);
  EXPECT_EQ(zero.draw(), 130);
  quoterandom one(1);
  EXPECT_EQ(one.draw(), 346);
  EXPECT_EQ(one.draw(), 130);
}

TEST(Index, CreatedUnpaddedByCounting) {
  kit k;
  k.dir.write("QUOTES.TXT", quotes(12));
  consolerun run = capture([&] { makeindex(k.cfg); });
  EXPECT_EQ(run.transcript, "\n" + mark + "Creating new index file\n" + mark +
                                "Counting quotes in quote file\n");
  // Counting alone writes unpadded numbers and 0 as the last quote. The padding appears once a
  // selection updates the file.
  EXPECT_EQ(k.dir.read("QUOTES.IDX"), "12   Number of quote in file\r\n0   Last quote read\r\n");
}

// A quote counts when a piece read from the file begins with the separator; the rest of the piece
// is ignored, so "%%" counts and " %" does not. Long lines are read in pieces of 254 bytes: after
// 254 x's the "%" opens a new piece and counts, after 253 it is still the last byte of the first
// and does not. Text after the last separator adds nothing.
TEST(Index, CountsSeparatorPieces) {
  struct {
    std::string quotes;
    int count;
  } cases[] = {
      {"", 0},
      {"no separator at all\n", 0},
      {"a\n%\nb\n%", 2},
      {"a\n%\nlast quote without its separator\n", 1},
      {"a\r\n%\r\n\r\n%%\r\n\x1a%\n", 2},
      {std::string(253, 'x') + "%\n", 0},
      {std::string(254, 'x') + "%\n", 1},
      {std::string(508, 'x') + "%x\n", 1},
      {" %\n", 0},
  };
  for (const auto &c : cases) {
    kit k;
    k.dir.write("QUOTES.TXT", c.quotes);
    capture([&] { makeindex(k.cfg); });
    EXPECT_EQ(k.dir.read("QUOTES.IDX"),
              std::to_string(c.count) + "   Number of quote in file\r\n0   Last quote read\r\n");
  }
}

TEST(Index, SeparatorIsAnyByte) {
  kit k;
  k.cfg.separator = '\n';
  // With a line feed as separator each empty line counts, here three. Including the space in the
  // comparison rules out a longer number beginning with 3.
  k.dir.write("QUOTES.TXT", "a\n\nb\n\n\n");
  capture([&] { makeindex(k.cfg); });
  EXPECT_EQ(k.dir.read("QUOTES.IDX").substr(0, 2), "3 ");
}

// 32767 is the largest signed 16 bit number, so counting further would turn the count negative.
TEST(Index, LargeCollectionsStopCountingAt32767) {
  kit k;
  std::string many;
  for (int i = 0; i < 40000; i++)
    many += "q\n%\n";
  k.dir.write("QUOTES.TXT", many);
  EXPECT_EQ(chosen(k), 1);
  EXPECT_EQ(k.dir.read("QUOTES.IDX"), padded(32767, 1));
}

TEST(Selection, FirstRunCreatesIndexAndTakesQuoteOne) {
  kit k;
  k.dir.write("QUOTES.TXT", quotes(12));
  consolerun run = k.select();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, "\n" + mark + "Creating new index file\n" + mark +
                                "Counting quotes in quote file\n\n" + mark +
                                "Reading index file\n" + mark +
                                "Selecting next quote in quote file\n" + mark +
                                "Updating index file\n");
  EXPECT_EQ(k.dir.read("QUOTES.IDX"), padded(12, 1));
  EXPECT_EQ(k.dir.read("QUOTES.IDX").substr(0, 8), "   12   ");
}

TEST(Selection, NextInTurnWrapsAfterTheLast) {
  kit k;
  // All five runs share one kit, so each continues from the number the previous one stored.
  k.dir.write("QUOTES.TXT", quotes(3));
  int expected[] = {1, 2, 3, 1, 2};
  for (int number : expected) {
    EXPECT_EQ(chosen(k), number);
    EXPECT_EQ(k.dir.read("QUOTES.IDX"), padded(3, number));
  }
}

TEST(Selection, IndexValuesDecide) {
  // In turn, the choice is last + 1, or 1 once last has reached the count, which also avoids
  // stepping past 32767. Random choices fit draw * count / 32768 + 1: seed 1 draws 346, and 346 *
  // 100 / 32768 is 1, giving quote 2. Time 65537 gives the same quote because the seed keeps the
  // low 16 bits. A random setting of 2 still selects in turn.
  struct {
    std::string index;
    bool16 random;
    std::time_t now;
    int number;
  } cases[] = {
      {"10\n4\n", 0, 0, 5},
      {"10  count\r\n10  last\r\n", 0, 0, 1},
      {"0\n0\n", 0, 0, 1},
      {"0\n5\n", 0, 0, 1},
      {"0\n0\n", 1, 12345, 1},
      {"32767\n32767\n", 0, 0, 1},
      {"32767\n32766\n", 0, 0, 32767},
      {"100\n50\n", 1, 0, 1},
      {"100\n50\n", 1, 1, 2},
      {"100\n50\n", 1, 65536 + 1, 2},
      {"100\n50\n", 2, 1, 51},
      {"10\n3\n", 1, 0, 1},
  };
  for (const auto &c : cases) {
    kit k;
    k.cfg.randomquotes = c.random;
    k.dir.write("QUOTES.IDX", c.index);
    EXPECT_EQ(chosen(k, c.now), c.number) << c.index;
  }
}

TEST(Selection, RandomDrawOf32767TakesTheLastQuote) {
  std::uint16_t seed = 0;
  // Searches for a seed whose first draw is the largest value, relying on one of the 65,536 seeds
  // giving it. That draw is the one that could step past the last quote.
  while (quoterandom(seed).draw() != 32767)
    seed++;
  kit k;
  k.cfg.randomquotes = 1;
  k.dir.write("QUOTES.IDX", "10\n0\n");
  EXPECT_EQ(chosen(k, seed), 10);
}

// A quote number below 0 is no quote: the run shows quote 1 and stores it,
// so one bad value of the index costs no run at all. A number of 0 still
// shows an empty block, and the next run quote 1.
TEST(Selection, ANumberBelow0TakesQuoteOneAndStoresIt) {
  // The largest draw is needed here because a draw of 0 gives quote 1 even with a negative count,
  // and would not reach the correction.
  std::uint16_t last = 0;
  while (quoterandom(last).draw() != 32767)
    last++;
  struct {
    std::string index;
    bool16 random;
    std::time_t now;
    int number;
    std::string stored;
  } cases[] = {
      // 99999 is -31073 in 16 bits: every run used to stop, 31,072 of them
      {"34\n99999\n", 0, 0, 1, padded(34, 1)},
      {"34\n-2\n", 0, 0, 1, padded(34, 1)},
      {"34\n-32768\n", 0, 0, 1, padded(34, 1)},
      {"34\n-1\n", 0, 0, 0, padded(34, 0)},
      // a count past 32767 is below 0 in 16 bits: a random draw then too
      {"40000\n3\n", 1, last, 1, padded(-25536, 1)},
      {"-5\n0\n", 1, last, 1, padded(-5, 1)},
      {"-32768\n0\n", 1, last, 1, padded(-32768, 1)},
      {"40000\n3\n", 0, 0, 1, padded(-25536, 1)},
  };
  for (const auto &c : cases) {
    kit k;
    k.cfg.randomquotes = c.random;
    k.dir.write("QUOTES.IDX", c.index);
    EXPECT_EQ(chosen(k, c.now), c.number) << c.index;
    EXPECT_EQ(k.dir.read("QUOTES.IDX"), c.stored) << c.index;
  }
}

TEST(Selection, RandomChoiceIsStoredAndTurnContinuesAfterIt) {
  kit k;
  k.cfg.randomquotes = 1;
  k.dir.write("QUOTES.IDX", "100\n77\n");
  consolerun run = k.select(1);
  EXPECT_EQ(run.transcript, "\n" + mark + "Reading index file\n" + mark +
                                "Randomly choosing quote in quote file\n" + mark +
                                "Updating index file\n");
  EXPECT_EQ(k.dir.read("QUOTES.IDX"), padded(100, 2));
  // The stored 2 has no influence on a random choice; only the seed and the count do.
  EXPECT_EQ(chosen(k, 1), 2);  // the same second, the same quote
  k.cfg.randomquotes = 0;
  EXPECT_EQ(chosen(k), 3);
}

// The update writes the file anew from its two numbers, so other content is lost.
TEST(Selection, UpdateDropsLinesAfterTheSecond) {
  kit k;
  k.dir.write("QUOTES.IDX", "5\n1\nextra line\n");
  EXPECT_EQ(chosen(k), 2);
  EXPECT_EQ(k.dir.read("QUOTES.IDX"), padded(5, 2));
}

std::string report(const std::string &message) { return fatalreport("getpos", message); }

// Both numbers must be readable and each line must end with a line feed: "12" fails for the
// missing line end, "12\n" for the missing second number. The index must stay byte for byte as it
// was.
TEST(Selection, BrokenIndexIsReportedAndKept) {
  struct {
    std::string index;
    std::string message;
  } cases[] = {
      {"", "Error reading line 1 of index file"},
      {"twelve\n1\n", "Error reading line 1 of index file"},
      {"12", "No line after line 1"},
      {"12\n", "Error reading line 2 of index file"},
      {"12\nlast\n", "Error reading line 2 of index file"},
      {"12\n1", "No line after line 2"},
  };
  for (const auto &c : cases) {
    kit k;
    k.dir.write("QUOTES.IDX", c.index);
    consolerun run = k.select();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.transcript, "\n" + mark + "Reading index file\n" + report(c.message));
    EXPECT_EQ(k.dir.read("QUOTES.IDX"), c.index);
    EXPECT_EQ(k.dir.list().size(), 3u);  // header, footer, index: nothing left over
  }
}

TEST(Selection, MissingQuoteFileWithoutIndex) {
  kit k;
  consolerun run = k.select();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.transcript.find(report("Error opening quote file")), std::string::npos);
  EXPECT_FALSE(k.dir.exists("QUOTES.IDX"));
}

TEST(Selection, IndexThatCannotBeCreated) {
  kit k;
  k.dir.write("QUOTES.TXT", quotes(2));
  // The quote file is present, so the missing folder is what makes the run fail.
  setpath(k.cfg.indexpath, k.dir.file("no/such/folder/Q.IDX"));
  consolerun run = k.select();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.transcript.find(report("Unable to create index file")), std::string::npos);
}

}  // namespace
