#include "writers/site/site_search.h"

#include "writers/site/file_pages.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site_dir.h"

namespace kivra {

SearchSite PlannedSearchSite() {
  SearchSite site;
  const GuideOutline& outline = PlannedOutline();
  // The guide's texts in their code page, as the pages show them.
  site.Page = &outline.Page;
  site.Entries.reserve(MenuPlaces.size() + SiteEntries.size());
  for (const MenuPlace& m : MenuPlaces) {
    SearchEntry e;
    e.Text = outline.Menus[m.Menu].Items[m.Item].Text.View();
    e.Stands = NoFile;
    if (m.To.Page == NoFile) e.Id = MenuItemId(m.Menu, m.Item);
    e.ToPage = m.To.Page;
    e.ToSection = m.To.Section;
    site.Entries.push_back(std::move(e));
  }
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    const std::size_t begin = PageEntriesBegin(page);
    for (std::size_t i = begin; i < PageEntriesEnd(page); ++i) {
      const SiteEntry& s = SiteEntries[i];
      SearchEntry e;
      e.Text = EntryText(s);
      e.Stands = page;
      if (s.Page == NoFile) e.Id = EntryId(i - begin);
      e.ToPage = s.Page;
      e.ToSection = s.Section;
      site.Entries.push_back(std::move(e));
    }
  }
  site.Href = [](std::uint32_t page) {
    if (page == NoFile) return std::string("index.html");
    std::string href;
    AppendUrlPath(href, PageName(page));
    return href;
  };
  site.TitleHtml = [](std::uint32_t page) { return page == NoFile ? GuideNameHtml() : PageTitleHtml(page); };
  site.Out.Create = [](TextOut& out, const std::string& name) { CreateSiteFile(out, name); };
  site.Out.Remove = [](const std::string& name) { RemoveSiteFile(name); };
  return site;
}

}  // namespace kivra
