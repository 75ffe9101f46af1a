// The hint at a guide's code page: texts written in each code page's language, with a table
// drawn in its box characters, pick their own code page; English, German, Spanish and French
// texts of code page 437, box drawing whose characters are letters in other code pages, and
// the sample's and the benchmark's guides pick 437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/code_page_guess.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// The text (UTF-8) in the bytes of the code page, its line ends kept; every other character
// must be in it.
std::string Encode(const CodePage& cp, const std::string& utf8) {
  std::string bytes;
  for (const char32_t c : CharsOf(utf8)) {
    // A line end is passed through here and never looked up in the code page, because TallyLines
    // later splits the encoded bytes at it.
    if (c == U'\n') {
      bytes += '\n';
      continue;
    }
    const std::optional<std::uint8_t> b = ByteOf(cp, c);
    // EXPECT is used because gtest's fatal assertions need a function that returns void. The
    // failure is recorded and the loop goes on with '?' in that place. std::dec undoes std::hex,
    // so that the code page number prints in decimal.
    EXPECT_TRUE(b.has_value()) << "U+" << std::hex << static_cast<unsigned>(c) << " is not in code page " << std::dec << cp.Number;
    bytes += static_cast<char>(b.value_or('?'));
  }
  return bytes;
}

// Each line is a text of its own, as a guide's lines are.
CodePageTally TallyLines(const std::string& bytes) {
  // One tally gathers all lines, so the evidence adds up over the whole text while no word runs
  // from one line into the next.
  CodePageTally tally;
  for (const std::string& line : SplitLines(bytes, "\n")) TallyText(tally, line);
  return tally;
}

// The scores of every code page, each as a blank, the number, a colon and the score. It is the
// failure message of the tests below, where it shows how close the other pages came.
std::string Scores(const CodePageTally& t) {
  std::string s;
  for (const CodePage& cp : CodePages) s += " " + std::to_string(cp.Number) + ":" + std::to_string(ScoreOf(t, cp));
  return s;
}

const std::string& kSingle = kSingleBox;
const std::string& kDouble = kDoubleBox;
// Double rules on single sides, and single on double: letters in 850, 852 and 857.
const std::string kMixed = "═│╒╤╕╞╪╡╘╧╛";
// The same order of pieces as in kMixed: the horizontal and the vertical rule, then the left,
// middle and right piece of the top, the dividing and the bottom rule. Both strings need all
// eleven, in this order, to draw the same table.
const std::string kMixed2 = "─║╓╥╖╟╫╢╙╨╜";

// One text and the choice expected for it. The number in written only decides the bytes; the tally
// is given those bytes alone, so picked has to come out of the text itself.
struct Case {
  const char* what;
  std::uint16_t written;  // the code page the text is written in
  std::string text;
  std::uint16_t picked;
};

TEST(CodePageGuess, EachLanguageItsCodePage) {
  // French stands here three times. In the row for 437 the only accented capital is É, which 437
  // has; the rows for 850 and 863 use Ê, which it lacks. In 850 that letter is byte D2, which 437
  // shows as ╥, so such capitals tell the pages apart. A row may only use characters of its own
  // written page, or Encode reports a failure.
  const std::vector<Case> cases = {
      {.what = "English",
       .written = 437,
       .text = "Cursor keys\nMoves the cursor one character or one line at a time.\n" +
               BoxTable(kSingle, {{"Key", "Moves"}, {"Home", "to the start of line"}, {"Ctrl+End", "to the end of the text"}}),
       .picked = 437},
      {.what = "German, with mixed box characters",
       .written = 437,
       .text = "Übersicht: Öffnen, Schließen, Größe ändern\nDie Änderungen werden beim Schließen gespeichert.\n" +
               BoxTable(kMixed, {{"Taste", "Wirkung"}, {"Strg+Ü", "Fenster öffnen"}, {"Alt+ß", "Größe ändern"}}) +
               BoxTable(kMixed2, {{"Taste", "Wirkung"}, {"F2", "Datei schließen"}}),
       .picked = 437},
      {.what = "Spanish",
       .written = 437,
       .text = "¿Dónde está el archivo? El niño abrió la ventana del año pasado.\nÉl también señaló la opción.\n" +
               BoxTable(kDouble, {{"Tecla", "Función"}, {"F2", "Guarda el archivo"}}),
       .picked = 437},
      {.what = "French, small letters",
       .written = 437,
       .text = "La fenêtre s'ouvre à côté du texte; l'éditeur garde les changements déjà écrits.\n" +
               BoxTable(kSingle, {{"Touche", "Effet"}, {"Échap", "Ferme la fenêtre"}}),
       .picked = 437},
      {.what = "French",
       .written = 850,
       .text = "FENÊTRES ET ÉCRANS\nChaque fenêtre garde son fichier. À la fermeture, l'éditeur demande s'il faut\n"
               "écrire les changements. Être prudent: une fenêtre fermée sans être écrite perd ses\nchangements.\n" +
               BoxTable(kSingle, {{"Touche", "Effet"}, {"Ctrl+F", "Ouvre une fenêtre"}, {"Échap", "Ferme la fenêtre"}}),
       .picked = 850},
      {.what = "Portuguese of Portugal",
       .written = 850,
       .text = "Não é possível gravar o ficheiro: o disco está cheio. As opções de impressão estão\n"
               "no menu Ficheiro. ATENÇÃO: a impressão não pára sozinha.\n" +
               BoxTable(kSingle, {{"Tecla", "Função"}, {"F2", "Gravar"}, {"F3", "Abrir um ficheiro"}}),
       .picked = 850},
      {.what = "Czech",
       .written = 852,
       .text = "Otevření souboru\nPříkaz Otevřít načte soubor do nového okna. Změny se uloží klávesou F2; při\n"
               "ukončení se editor zeptá, zda má změněný soubor uložit.\n" +
               BoxTable(kDouble, {{"Klávesa", "Účinek"}, {"Ctrl+O", "Otevře soubor"}, {"Esc", "Zavře okno bez změn"}}),
       .picked = 852},
      {.what = "Polish",
       .written = 852,
       .text = "Zapisywanie pliku\nPolecenie Zapisz zapisuje zmiany w bieżącym oknie. Jeśli plik nie ma nazwy,\n"
               "edytor pyta o nią; źle wpisana ścieżka powoduje błąd.\n" +
               BoxTable(kSingle, {{"Klawisz", "Działanie"}, {"F2", "Zapisuje plik"}, {"Alt+X", "Kończy pracę"}}),
       .picked = 852},
      {.what = "Turkish",
       .written = 857,
       .text = "DOSYA İŞLEMLERİ\nAç komutu dosyayı yeni bir pencereye yükler. Değişiklikler F2 tuşuyla kaydedilir;\n"
               "çıkışta düzenleyici değişen dosyanın kaydedilip kaydedilmeyeceğini sorar.\n" +
               BoxTable(kSingle, {{"Tuş", "İşlev"}, {"Ctrl+O", "Dosya açar"}, {"Esc", "Pencereyi kapatır"}}),
       .picked = 857},
      {.what = "Portuguese of Brazil",
       .written = 860,
       .text = "ÍNDICE DE COMANDOS\nO comando Abrir carrega um arquivo numa janela nova. Não é possível gravar um\n"
               "arquivo sem nome; o editor pergunta qual nome usar. Às vezes a ÁREA DE TRABALHO fica cheia.\n" +
               BoxTable(kSingle, {{"Tecla", "Função"}, {"F2", "Grava o arquivo"}, {"F10", "Ativa o menu"}}),
       .picked = 860},
      {.what = "Icelandic",
       .written = 861,
       .text = "UPPLÝSINGAR UM SKRÁR\nÞegar þú opnar skrá birtist hún í nýjum glugga. Breytingar eru vistaðar\n"
               "með F2; við lokun spyr ritillinn hvort vista eigi breytta skrá.\n" +
               BoxTable(kSingle, {{"Lykill", "Aðgerð"}, {"Ctrl+O", "Opnar skrá"}, {"Esc", "Lokar glugganum"}}),
       .picked = 861},
      {.what = "French of Canada",
       .written = 863,
       .text = "CARACTÈRES ET FENÊTRES\nChaque fenêtre garde son fichier; à la fermeture, l'éditeur demande s'il faut\n"
               "écrire les changements. ÎLE D'ORLÉANS, PÈRE, MÈRE: les majuscules gardent leurs accents.\n" +
               BoxTable(kDouble, {{"Touche", "Effet"}, {"F1", "Ouvre l'aide"}, {"Échap", "Ferme la fenêtre"}}),
       .picked = 863},
      {.what = "Danish",
       .written = 865,
       .text = "Åbning af filer\nKommandoen Åbn indlæser en fil i et nyt vindue. Ændringer gemmes med F2; når du\n"
               "afslutter, spørger editoren, om den ændrede fil skal gemmes. Større filer åbnes også.\n" +
               BoxTable(kSingle, {{"Tast", "Virkning"}, {"F2", "Gemmer filen"}, {"Esc", "Lukker vinduet"}}),
       .picked = 865},
      {.what = "Russian",
       .written = 866,
       .text = "Открытие файла\nКоманда \"Открыть\" загружает файл в новое окно. Изменения сохраняются клавишей F2;\n"
               "при выходе редактор спрашивает, сохранить ли изменённый файл.\n" +
               BoxTable(kSingle, {{"Клавиша", "Действие"}, {"Ctrl+O", "Открывает файл"}, {"Esc", "Закрывает окно"}}),
       .picked = 866},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is dereferenced unchecked, so a new row must name a code page that FindCodePage
    // knows.
    const CodePage written = *FindCodePage(c.written);
    const CodePageTally tally = TallyLines(Encode(written, c.text));
    const CodePageChoice choice = ChooseCodePage(tally);
    EXPECT_EQ(choice.Page.Number, c.picked) << Scores(tally);
    // The choice carries its own score, which must be the one ScoreOf gives for the chosen page
    // and the same tally.
    EXPECT_EQ(choice.Score, ScoreOf(tally, choice.Page));
    // 437 is also the answer for an empty tally, with a score of 0, so a positive score is asked
    // only of the other pages, which have to win by evidence.
    if (c.picked != 437) {
      EXPECT_GT(choice.Score, 0);
    }
  }
}

// Texts where nothing speaks for another code page.
TEST(CodePageGuess, NothingSpeaksForAnother) {
  // Many of these bytes are letters elsewhere. In 437 ² is byte FD, which is ř in 852, so "mm²"
  // would read there as "mmř"; ▐ is DE, which is Ì in 850 and Ů in 852. Such signs beside letters,
  // or in long runs, must not count as words of another language.
  const std::vector<std::string> texts = {
      "",
      "Plain ASCII text, with digits 0123 and signs +-*/.",
      BoxTable(kSingle, {{"Key", "Moves"}, {"Home", "to the start"}}) + BoxTable(kDouble, {{"Key", "Moves"}, {"End", "to the end"}}),
      BoxTable(kMixed, {{"Key", "Moves"}, {"PgUp", "one page up"}}) + BoxTable(kMixed2, {{"Key", "Moves"}, {"PgDn", "one page down"}}),
      "╓╖ ╙╜ ╒╕ ╘╛ ╞╡ ╟╢ ▐▌ ▐▐▐▐▐▐▐▐ ╪╪╪╪ ░▒▓█",
      "Area = πr², Σ x = α + δ; 10 µs ± 5%; ∞ ≥ ≤ √ ÷ ≈",
      "A sheet of 210 mm² to 1 cm² (or xⁿ dots): the cm² count is the area.",
      "Café, naïve, déjà vu, résumé and façade are words of English too.",
      "ª º ⁿ ƒ ¿¡ «»",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const CodePageTally tally = TallyLines(Encode(CodePage437, t));
    EXPECT_EQ(ChooseCodePage(tally).Page.Number, 437) << Scores(tally);
  }
  // A tally of no text, and one text alone.
  EXPECT_EQ(ChooseCodePage(CodePageTally{}).Page.Number, 437);
  EXPECT_EQ(ChooseCodePage(CodePageTally{}).Score, 0);
  // GuessCodePage takes the bytes directly, with no tally kept by the caller, and two words have
  // to be enough for it.
  EXPECT_EQ(GuessCodePage(Encode(*FindCodePage(866), "Открыть файл")).Page.Number, 866);
  // A word goes no further than its text.
  CodePageTally split;
  // The same word cut in two, once by the end of a text and once by a blank, must give equal
  // language counts. If a word were carried over, split would hold "Открыть" in one piece and
  // differ from whole.
  TallyText(split, Encode(*FindCodePage(866), "О"));
  TallyText(split, Encode(*FindCodePage(866), "ткрыть"));
  CodePageTally whole;
  TallyText(whole, Encode(*FindCodePage(866), "О ткрыть"));
  EXPECT_EQ(split.Languages, whole.Languages);
}

// The texts of a guide, as its classic source files hold them, line by line.
CodePageTally TallySources(const std::string& db, const std::string& name) {
  RunSetup o;
  o.files[name] = db;
  const RunResult r = RunKivra({name}, o);
  // A failed run is recorded but does not stop the function, which still returns whatever it could
  // tally.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  CodePageTally tally;
  std::size_t files = 0;
  for (const auto& [file, bytes] : r.files) {
    // The length is tested first because size() is unsigned: for a name of three characters,
    // size() - 4 would wrap to a huge position and substr would throw. Other outputs, such as the
    // report, are passed over.
    if (file.size() < 4 || file.substr(file.size() - 4) != ".ASC") continue;
    ++files;
    // The source files end their lines with CR LF, unlike the texts above with their bare line
    // feed.
    for (const std::string& line : SplitLines(bytes, "\r\n")) TallyText(tally, line);
  }
  // Without this check a run that wrote no source file would give an empty tally, which picks 437,
  // and the test would pass without having seen any text.
  EXPECT_GT(files, 0u);
  return tally;
}

TEST(CodePageGuess, TheSampleAndTheBenchmarkGuides) {
  // Each guide is a label for the trace and the bytes of its database. The demo guide is there in
  // every build; the others join when their macros are defined.
  std::vector<std::pair<std::string, std::string>> guides = {{"the demo guide", DemoGuide().Build()}};
#ifdef KIVRA_SAMPLE
  guides.emplace_back("the sample", ReadFileBytes(KIVRA_SAMPLE));
#endif
#ifdef KIVRA_MAKE_BENCH_DB
  RunSetup o;
  // The same runner starts the program that makes the benchmark guides instead of the default one,
  // and the database it writes comes back in the files of the result.
  o.binary = KIVRA_MAKE_BENCH_DB;
  const RunResult made = RunKivra({"1", "BENCH.NG"}, o);
  // This one is fatal, since at() below would throw if the program failed and left no BENCH.NG.
  ASSERT_EQ(made.exitCode, 0) << made.err;
  guides.emplace_back("the bench guide of 1 MB", made.files.at("BENCH.NG"));
  // The second run writes the same file name, but each result holds its own files, so the first
  // guide is kept.
  const RunResult shared = RunKivra({"--shared", "20", "BENCH.NG"}, o);
  ASSERT_EQ(shared.exitCode, 0) << shared.err;
  guides.emplace_back("the bench guide of shared texts", shared.files.at("BENCH.NG"));
#endif
  for (const auto& [what, db] : guides) {
    SCOPED_TRACE(what);
    const CodePageTally tally = TallySources(db, "GUIDE.NG");
    EXPECT_EQ(ChooseCodePage(tally).Page.Number, 437) << Scores(tally);
  }
}

}  // namespace
}  // namespace kivra
