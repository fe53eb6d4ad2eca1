// Writes the reproducibility pins of tests/data: the known answers of every
// engine and sampler (golden.txt, cases in golden_cases.h) and, once, the
// committed state images with the words they continue with.
//
//   make_golden FILE           write the known answers to FILE; records
//                              already in FILE that are no generated case
//                              (written by hand) are kept, recomputed
//   make_golden --images DIR   write the images and DIR/images.txt; existing
//                              images are never overwritten: they pin the
//                              image format of an earlier version
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "golden_cases.h"

namespace {

// Goes out unchanged at the top of FILE on each run. Each line begins with '#', the mark by which
// hand_written skips it when the file is read back; a line without it would be parsed as a record.
// The closing newline puts the first record on a line of its own. Comment lines added to FILE by
// hand do not survive a run, since only this text is written back.
const char header[] =
    "# Known answers of every engine and sampler. The C++ tests (tests/test_golden.cpp),\n"
    "# the R tests (tests/testthat/test-golden.R) and the command-line tests\n"
    "# (tests/cli_golden.sh) replay each record from its fields alone and compare bit\n"
    "# for bit. Written by tools/make_golden from the cases in tools/golden_cases.h;\n"
    "# a record added by hand is replayed too, and make_golden keeps it (recomputed).\n"
    "#\n"
    "# One record per line, fields key=value separated by blanks, in this order:\n"
    "#   sampler   the call: words (64-bit engine words), raw, uint8, uint16, uint32,\n"
    "#             uint64 (bound=, 0 for the full range), int and long_long (min= max=,\n"
    "#             the closed range), perm (n is its length), sample (n is the\n"
    "#             population, k= the number of values), mixed (a fixed sequence of\n"
    "#             calls sharing one stream, 19 values), u01, unif (a= b=), norm,\n"
    "#             normal (mu= sigma=), exp (scale=), lognormal (mu= sigma=), gumbel\n"
    "#             (mu= beta=), pareto (xm= alpha=), weibull (k= lambda=), skew_normal\n"
    "#             (xi= omega= alpha=), gamma (shape= scale=), chi2 (df=), beta (a= b=),\n"
    "#             t (df=), f (d1= d2=), mvn (layout=N|T d= mu= sigma=: n draws of\n"
    "#             dimension d, mu - for zero, sigma by columns; the values are the\n"
    "#             result matrix in memory order), cauchy, logistic, laplace\n"
    "#             (location= scale=), poisson (lambda=), poisson_each (lambda= one\n"
    "#             per value), geometric (p=), binomial (size= p=), binomial_each\n"
    "#             (size= p= one each per value), nbinom (size= p=), nbinom_mu (size=\n"
    "#             mu=), hyper (m= white, nb= black, k= drawn), multinomial (size= p=:\n"
    "#             n draws, their counts one after another), multinomial_v (size= one\n"
    "#             per draw, recycled, p=), u01_f32, norm_f32, exp_f32, gamma_f32\n"
    "#             (shape= scale=; single precision), dirichlet (alpha=: n\n"
    "#             draws, their components one after another), choice (w= weights,\n"
    "#             replace=0|1: n indices); <law>_v for tessary_<law>_v, parameters\n"
    "#             per value: unif_v ... f_v, poisson_v, geometric_v, binomial_v,\n"
    "#             nbinom_v, nbinom_mu_v and hyper_v take the scalar law's\n"
    "#             parameter names, int_v min= max=; each parameter is a\n"
    "#             comma-separated list (reals as above, nan and inf as written)\n"
    "#             recycled over the n values as R recycles (value i takes element\n"
    "#             i mod length); no status array, so a NaN element gives NaN\n"
    "#   type      the values' type: u8 u16 u32 u64 i32 i64 f32 f64, or mixed\n"
    "#   engine, seed, key   a generator of that engine seeded with tessary_seed(seed,\n"
    "#             key); key: comma-separated 32-bit words, - for none\n"
    "#   n         the call's count; the parameters follow, named after the C\n"
    "#             functions' arguments, reals in the shortest decimal that reads\n"
    "#             back as the same double\n"
    "#   full_mantissa, bitexact   the two modes, 0 or 1\n"
    "#   platform  whose arithmetic besides the library's the values depend on: - none,\n"
    "#             libm the platform's exp/log (bitexact 0), blas its BLAS/LAPACK\n"
    "#   words     the 64-bit words the call used (a partly used last word counts)\n"
    "#   head      the first values, tail (some records) the last ones, in hexadecimal:\n"
    "#             floats and doubles as their IEEE bits, integers as their own width's two's\n"
    "#             complement (an i32 -2 is 0xfffffffe)\n"
    "#   hash      FNV-1a (64-bit) of every value's bits, zero-extended to 64 and\n"
    "#             taken as 8 bytes, least significant first\n"
    "#   next      the full-range 64-bit word drawn right after the call, which is\n"
    "#             word number `words` (from 0) of the freshly seeded stream\n";

// Joins the half-open range [from, to) with commas, placing one before each element but the first:
// from 7 to 10 gives v[7], v[8] and v[9] with two commas. An empty range gives an empty string, so
// write_golden supplies its own "-" for an empty head.
std::string hex_list(const std::vector<uint64_t> &v, size_t from, size_t to, int digits) {
    std::string out;
    for (size_t i = from; i < to; i++) out += (i > from ? "," : "") + golden::hex(v[i], digits);
    return out;
}

// Records of the existing file that are no generated case: kept, recomputed
// with as many head and tail values as they list.
std::vector<golden::case_spec> hand_written(const char *path, const std::vector<golden::case_spec> &generated) {
    std::vector<golden::case_spec> out;
    // A FILE that does not exist yet is no error: getline fails at once and the result is empty,
    // so a first run writes just the generated cases.
    std::ifstream in(path);
    // Inputs already covered, in canonical form. Generated cases and lines from the file both pass
    // through parse_record and canonical_inputs, so the string comparison below is between texts
    // built the same way.
    std::vector<std::string> known;
    for (const golden::case_spec &c : generated)
        known.push_back(golden::canonical_inputs(golden::parse_record(c.inputs)));
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before the skip, so blank and comment lines are included and the number reported
        // matches the line in the file, from 1.
        n++;
        if (line.empty() || line[0] == '#') continue;
        const golden::record r = golden::parse_record(line, n);
        // An old-format line has no sampler field; it is no hand-written record.
        if (!r.has("sampler")) continue;
        const std::string inputs = golden::canonical_inputs(r);
        if (std::find(known.begin(), known.end(), inputs) != known.end()) continue;
        // Only the lengths of the old head and tail lists are carried over, not their values;
        // write_golden replays the inputs and prints fresh ones.
        golden::case_spec c{inputs, golden::split(r.has("head") ? r.at("head") : "").size(),
                            golden::split(r.has("tail") ? r.at("tail") : "").size()};
        std::fprintf(stderr, "line %d: kept a record that is no generated case\n", n);
        out.push_back(c);
        // A second line with the same inputs is then dropped, so the first one decides how many
        // head and tail values are printed.
        known.push_back(inputs);
    }
    return out;
}

// Builds the whole text in memory and opens the file only at the end, so an exception while
// parsing or replaying leaves the old FILE as it was.
int write_golden(const char *path) {
    std::vector<golden::case_spec> cases = golden::cases();
    // Has to come before the fopen below, whose "w" mode empties the file these records are read
    // from. They are appended after the generated cases in their old order, so repeated runs keep
    // that order.
    const std::vector<golden::case_spec> extra = hand_written(path, cases);
    cases.insert(cases.end(), extra.begin(), extra.end());
    std::string text = header;
    for (const golden::case_spec &c : cases) {
        const golden::record r = golden::parse_record(c.inputs);
        const golden::outcome o = golden::replay(r);
        const std::string type = golden::find_sampler(r.at("sampler"))->type;
        const int digits = golden::hex_digits(type);
        // Head is served first and tail gets only what is left, so the two never overlap and the
        // subtraction cannot wrap. With 6 values and 4 asked for at each end, head takes 4 and
        // tail the last 2; with 3 values, head takes all 3 and the tail field is left out.
        const size_t head = std::min(c.head, o.values.size());
        const size_t tail = std::min(c.tail, o.values.size() - head);
        text += golden::canonical_inputs(r);
        text += " words=" + std::to_string(golden::words_used(r, o.next));
        text += " head=" + (head ? hex_list(o.values, 0, head, digits) : std::string("-"));
        if (tail) text += " tail=" + hex_list(o.values, o.values.size() - tail, o.values.size(), digits);
        // Covers all values, so those printed in neither head nor tail are pinned too.
        text += " hash=" + golden::hex(golden::hash_of(o.values));
        text += " next=" + golden::hex(o.next) + "\n";
    }
    FILE *f = std::fopen(path, "w");
    // The order matters: a failed fopen stops the test before f is used, and fclose is checked
    // because buffered text may reach the disk only then.
    if (!f || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

// Adds the images that are missing from dir and appends one line for each to images.txt. Each case
// gets its own freshly seeded generator, which is prepared, saved, and then drawn from to record
// how it continues.
int write_images(const std::string &dir) {
    const std::string list = dir + "/images.txt";
    // Probes for the list before the append below creates it; the answer decides whether the
    // explanatory header is written.
    FILE *exists = std::fopen(list.c_str(), "r");
    if (exists) std::fclose(exists);
    // Append mode keeps the lines of images written by earlier runs, which the loop skips.
    FILE *txt = std::fopen(list.c_str(), "a");
    if (!txt) {
        std::perror(list.c_str());
        return 1;
    }
    if (!exists)
        std::fprintf(txt,
                     "# Committed generator images (written once by tools/make_golden --images; never\n"
                     "# regenerate them). Per image: its engine, the saved buffer position and byte\n"
                     "# offset, the next 96 bytes drawn by tessary_raw (hex), then the next four\n"
                     "# full-range 64-bit words drawn by tessary_uint64.\n");
    for (const golden::image_case &c : golden::image_cases()) {
        const std::string path = dir + "/" + c.file;
        // Skips the image's line in the list as well as the image, so images.txt gains lines only
        // for images created in this run.
        if (FILE *old = std::fopen(path.c_str(), "rb")) {
            std::fclose(old);
            std::fprintf(stderr, "%s exists: kept\n", path.c_str());
            continue;
        }
        golden::rng_holder r(c.engine);
        tessary_seed(c.seed, nullptr, 0, r.g);
        c.prepare(r.g);
        unsigned char img[TESSARY_IMAGE_BYTES];
        int len = sizeof img;
        // The state is saved before anything is recorded from it: the draws below advance the
        // generator, and they must be the ones that follow the saved state.
        tessary_serialize(img, &len, r.g);
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(img, 1, sizeof img, f) != sizeof img || std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        // Position and offset are read ahead of the draws, which would change them.
        std::fprintf(txt, "file=%s engine=%s pos=%d off=%d raw=", c.file, c.engine, r.g->pos, r.g->byte_offset);
        unsigned char bytes[golden::continued_bytes];
        tessary_raw(bytes, sizeof bytes, r.g);
        for (unsigned char b : bytes) std::fprintf(txt, "%02x", b);
        uint64_t w[golden::continued_words];
        // Continues the same stream after the raw bytes, so a check has to draw bytes first and
        // words second. The bound 0 asks for the full range.
        tessary_uint64(w, golden::continued_words, 0, r.g);
        std::fprintf(txt, " words=");
        for (int i = 0; i < golden::continued_words; i++) std::fprintf(txt, "%s0x%016" PRIx64, i ? "," : "", w[i]);
        std::fprintf(txt, "\n");
    }
    // Text still buffered is written by this fclose, so a failure here also has to turn into exit
    // status 1.
    return std::fclose(txt) == 0 ? 0 : 1;
}

}  // namespace

// Exit status is 0 on success, 1 when a file cannot be written or an exception is caught, and 2
// with the usage text when the arguments fit neither form.
int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--images") == 0) return write_images(argv[2]);
    try {
        if (argc == 2) return write_golden(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_golden: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: make_golden FILE | make_golden --images DIR\n");
    return 2;
}
