/*
 * Makes small guide databases in several languages, each encoded in its own DOS code page. The
 * sample texts are held in UTF-8, with tables drawn by BoxTable, and stay so until
 * CodePageGuide::Build cuts them into lines and passes each string through EncodeIn to the
 * builder. Widths are counted in characters, not UTF-8 bytes; as EncodeIn writes one byte for each
 * character, the table columns still line up in the database.
 */
#include "code_page_guides.h"

#include <stdexcept>

#include "ngbuilder.h"
#include "unicode_text.h"

namespace kivra::testkit {

std::string EncodeIn(const CodePage& cp, const std::string& utf8) {
  std::string bytes;
  for (const char32_t c : CharsOf(utf8)) {
    const std::optional<std::uint8_t> b = ByteOf(cp, c);
    // Throwing, rather than putting in a substitute, keeps a sample text that does not fit its
    // code page from being built into a guide unnoticed.
    if (!b) throw std::invalid_argument("a character that code page " + std::to_string(cp.Number) + " lacks");
    bytes += static_cast<char>(*b);
  }
  return bytes;
}

// box holds at least 11 characters, used by index: 0 the horizontal line, 1 the vertical, then
// left, middle and right of the top rule (2 to 4), of the rule under the headings (5 to 7) and of
// the bottom rule (8 to 10). Every line comes out 1 + 12 + 1 + 24 + 1 = 39 characters wide.
std::string BoxTable(const std::string& box, const std::vector<std::pair<std::string, std::string>>& rows) {
  const std::u32string b = CharsOf(box);
  const auto c = [&](std::size_t i) { return Utf8Text(std::u32string(1, b[i])); };
  const auto rule = [&](std::size_t l, std::size_t m, std::size_t r) {
    std::string s = c(l);
    for (int i = 0; i < 12; ++i) s += c(0);
    s += c(m);
    for (int i = 0; i < 24; ++i) s += c(0);
    return s + c(r) + "\n";
  };
  // Counts characters, as size() of the UTF-8 text would pad too little: "Échap" is 5 characters
  // but 6 bytes, and in a cell of 12 it gets 1 blank before and 6 after. A text may have at most w
  // - 1 characters, 11 or 23 here, because the subtraction is unsigned.
  const auto cell = [](const std::string& t, std::size_t w) { return " " + t + std::string(w - 1 - CharsOf(t).size(), ' '); };
  std::string s = rule(2, 3, 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    s += c(1) + cell(rows[i].first, 12) + c(1) + cell(rows[i].second, 24) + c(1) + "\n";
    // The first row holds the headings, so only it is followed by a rule.
    if (i == 0) s += rule(5, 6, 7);
  }
  return s + rule(8, 9, 10);
}

std::vector<std::string> CodePageGuide::Lines() const {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', at)) {
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  // Keeps a last line that has no LF. A text that ends in LF gives no empty line at its end.
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

std::string CodePageGuide::Build() const {
  using namespace fixture;
  // The result is dereferenced at once, so codePage must be one that FindCodePage knows.
  const CodePage cp = *FindCodePage(codePage);
  const auto in = [&](const std::string& t) { return EncodeIn(cp, t); };
  NgBuilder b;
  b.Title(in(title)).Credit(0, in(language));
  // The menu leads to the short structure S, whose two entries lead to L1 and L2; both name S as
  // their parent. Links go by label, so S and L2 can be referred to before they are added.
  b.Menu("M", in(title)).Item(in(heading), Lbl("S"));
  b.Short("S").Entry(in(heading), Lbl("L1")).Entry(in(second), Lbl("L2"));
  Struc& first = b.Long("L1").Parent(Lbl("S"));
  // Encoded line by line, so no LF reaches EncodeIn. The guide for 850 gives L1 ten lines: four of
  // prose and six of table.
  for (const std::string& line : Lines()) first.Line(in(line));
  first.SeeAlso(in(second), Lbl("L2"));
  // Puts the lower and upper case forms of one word side by side, as in "Écrans: fenêtre,
  // FENÊTRE."
  b.Long("L2").Parent(Lbl("S")).Line(in(second + ": " + lower + ", " + upper + "."));
  return b.Build();
}

const std::vector<CodePageGuide>& CodePageGuides() {
  // Made once, on the first call, and shared by later callers through the reference. In each guide
  // the first line of text repeats the title, and upper is lower in capitals; a new guide should
  // keep to both, and to characters its code page has.
  static const std::vector<CodePageGuide> guides = {
      {.codePage = 850,
       .language = "Français",
       .title = "FENÊTRES ET ÉCRANS",
       .heading = "Fenêtres",
       .text = "FENÊTRES ET ÉCRANS\nChaque fenêtre garde son fichier. À la fermeture, l'éditeur demande s'il faut\n"
               "écrire les changements. Être prudent: une fenêtre fermée sans être écrite perd ses\nchangements.\n" +
               BoxTable(kSingleBox, {{"Touche", "Effet"}, {"Ctrl+F", "Ouvre une fenêtre"}, {"Échap", "Ferme la fenêtre"}}),
       .second = "Écrans",
       .lower = "fenêtre",
       .upper = "FENÊTRE"},
      {.codePage = 852,
       .language = "Čeština",
       .title = "Otevření souboru",
       .heading = "Otevření",
       .text = "Otevření souboru\nPříkaz Otevřít načte soubor do nového okna. Změny se uloží klávesou F2; při\n"
               "ukončení se editor zeptá, zda má změněný soubor uložit.\n" +
               BoxTable(kDoubleBox, {{"Klávesa", "Účinek"}, {"Ctrl+O", "Otevře soubor"}, {"Esc", "Zavře okno bez změn"}}),
       .second = "Uložení změn",
       .lower = "příkaz",
       .upper = "PŘÍKAZ"},
      {.codePage = 857,
       .language = "Türkçe",
       .title = "DOSYA İŞLEMLERİ",
       .heading = "Dosya işlemleri",
       .text = "DOSYA İŞLEMLERİ\nAç komutu dosyayı yeni bir pencereye yükler. Değişiklikler F2 tuşuyla kaydedilir;\n"
               "çıkışta düzenleyici değişen dosyanın kaydedilip kaydedilmeyeceğini sorar.\n" +
               BoxTable(kSingleBox, {{"Tuş", "İşlev"}, {"Ctrl+O", "Dosya açar"}, {"Esc", "Pencereyi kapatır"}}),
       .second = "Çıkış",
       .lower = "değişiklikler",
       .upper = "DEĞİŞİKLİKLER"},
      {.codePage = 860,
       .language = "Português",
       .title = "ÍNDICE DE COMANDOS",
       .heading = "Índice",
       .text = "ÍNDICE DE COMANDOS\nO comando Abrir carrega um arquivo numa janela nova. Não é possível gravar um\n"
               "arquivo sem nome; o editor pergunta qual nome usar. Às vezes a ÁREA DE TRABALHO fica cheia.\n" +
               BoxTable(kSingleBox, {{"Tecla", "Função"}, {"F2", "Grava o arquivo"}, {"F10", "Ativa o menu"}}),
       .second = "Área de trabalho",
       .lower = "função",
       .upper = "FUNÇÃO"},
      {.codePage = 861,
       .language = "Íslenska",
       .title = "UPPLÝSINGAR UM SKRÁR",
       .heading = "Upplýsingar",
       .text = "UPPLÝSINGAR UM SKRÁR\nÞegar þú opnar skrá birtist hún í nýjum glugga. Breytingar eru vistaðar\n"
               "með F2; við lokun spyr ritillinn hvort vista eigi breytta skrá.\n" +
               BoxTable(kSingleBox, {{"Lykill", "Aðgerð"}, {"Ctrl+O", "Opnar skrá"}, {"Esc", "Lokar glugganum"}}),
       .second = "Aðgerðir",
       .lower = "þegar",
       .upper = "ÞEGAR"},
      {.codePage = 863,
       .language = "Français du Canada",
       .title = "CARACTÈRES ET FENÊTRES",
       .heading = "Caractères",
       .text = "CARACTÈRES ET FENÊTRES\nChaque fenêtre garde son fichier; à la fermeture, l'éditeur demande s'il faut\n"
               "écrire les changements. ÎLE D'ORLÉANS, PÈRE, MÈRE: les majuscules gardent leurs accents.\n" +
               BoxTable(kDoubleBox, {{"Touche", "Effet"}, {"F1", "Ouvre l'aide"}, {"Échap", "Ferme la fenêtre"}}),
       .second = "Majuscules",
       .lower = "caractères",
       .upper = "CARACTÈRES"},
      {.codePage = 865,
       .language = "Dansk",
       .title = "Åbning af filer",
       .heading = "Åbning",
       .text = "Åbning af filer\nKommandoen Åbn indlæser en fil i et nyt vindue. Ændringer gemmes med F2; når du\n"
               "afslutter, spørger editoren, om den ændrede fil skal gemmes. Større filer åbnes også.\n" +
               BoxTable(kSingleBox, {{"Tast", "Virkning"}, {"F2", "Gemmer filen"}, {"Esc", "Lukker vinduet"}}),
       .second = "Ændringer",
       .lower = "større",
       .upper = "STØRRE"},
      {.codePage = 866,
       .language = "Русский",
       .title = "Открытие файла",
       .heading = "Открытие",
       .text = "Открытие файла\nКоманда \"Открыть\" загружает файл в новое окно. Изменения сохраняются клавишей F2;\n"
               "при выходе редактор спрашивает, сохранить ли изменённый файл.\n" +
               BoxTable(kSingleBox, {{"Клавиша", "Действие"}, {"Ctrl+O", "Открывает файл"}, {"Esc", "Закрывает окно"}}),
       .second = "Изменения",
       .lower = "загружает",
       .upper = "ЗАГРУЖАЕТ"},
  };
  return guides;
}

}  // namespace kivra::testkit
