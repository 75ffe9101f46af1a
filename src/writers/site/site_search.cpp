/*
 * Flattens the planned site into one list of search entries, menu items first and then the entries
 * of each page in page order, and adds callbacks for addresses, titles and files. PlanSite must
 * have run, as the plan, the page names and the frame come from it. The callbacks keep a pointer
 * to the site and read it when called, not here.
 */
#include "writers/site/site_search.h"

#include "writers/site/file_pages.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/site_dir.h"

namespace kivra {

SearchSite PlannedSearchSite(Site& site) {
  SearchSite search;
  const SitePlan& plan = site.Plan;
  const GuideOutline& outline = plan.Outline;
  // The guide's texts in their code page, as the pages show them.
  search.Page = &outline.Page;
  search.Entries.reserve(plan.MenuPlaces.size() + plan.SiteEntries.size());
  for (const MenuPlace& m : plan.MenuPlaces) {
    SearchEntry e;
    e.Text = outline.Menus[m.Menu].Items[m.Item].Text.View();
    e.Stands = NoFile;
    // An item that leads to no page gets an id, so that a result can point at its own line.
    if (m.To.Page == NoFile) e.Id = MenuItemId(m.Menu, m.Item);
    e.ToPage = m.To.Page;
    e.ToSection = m.To.Section;
    search.Entries.push_back(std::move(e));
  }
  for (std::uint32_t page = 1; page <= plan.PagesPlanned; ++page) {
    const std::size_t begin = plan.PageEntriesBegin(page);
    for (std::size_t i = begin; i < plan.PageEntriesEnd(page); ++i) {
      const SiteEntry& s = plan.SiteEntries[i];
      SearchEntry e;
      e.Text = plan.EntryText(s);
      e.Stands = page;
      // Ids count from the page's first entry: with begin 40, entry 42 gets EntryId(2).
      if (s.Page == NoFile) e.Id = EntryId(i - begin);
      e.ToPage = s.Page;
      e.ToSection = s.Section;
      search.Entries.push_back(std::move(e));
    }
  }
  Site* of = &site;
  search.Href = [of](std::uint32_t page) {
    if (page == NoFile) return std::string("index.html");
    std::string href;
    AppendUrlPath(href, of->Names.PageName(page));
    return href;
  };
  search.TitleHtml = [of](std::uint32_t page) { return page == NoFile ? of->Frame.GuideNameHtml : PageTitleHtml(*of, page); };
  search.Out.Create = [of](TextOut& out, const std::string& name) { CreateSiteFile(of->Dir, out, name); };
  search.Out.Remove = [of](const std::string& name) { RemoveSiteFile(of->Dir, name); };
  return search;
}

}  // namespace kivra
