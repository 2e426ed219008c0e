// A page that holds every section the page extraction reads, as its lines:
// for the section tests beside their code and the end-to-end tests alike.
#pragma once

#include <string>
#include <vector>

namespace patmap::testing {

// Builds the page line by line: `number` goes into the bold line under the patent heading,
// `serial` into the serial number cell, and `city` into the correspondence address, padded with
// two spaces on each side.
inline std::vector<std::string> complete_page(const std::string& number, const std::string& serial,
                                              const std::string& city) {
  // Among its lines are a title split over three lines around an italic tag, abstract lines with
  // spaces around them, blank lines between blocks, an assignee country inside two nested tags, an
  // escaped ampersand in the address, a class cell that holds a bold and a plain class, and
  // reference rows spread over several lines.
  return {
      "<HTML><HEAD><TITLE>Patent</TITLE></HEAD>",
      "<BODY>",
      "<HR>",
      "<TABLE WIDTH=\"100%\">",
      "<TR><TD ALIGN=\"LEFT\">United States Patent</TD>",
      " <B>" + number + "</B>",
      "<TD ALIGN=\"RIGHT\"><B>   March 5, 2002</B></TD></TR>",
      "</TABLE>",
      "<HR>",
      "<font size=\"+1\">Widget with a",
      "<I>better</I> handle",
      "</font><BR>",
      "<BR><CENTER><B>Abstract</B></CENTER>",
      "<P>A widget is described.",
      "   It has a handle.   ",
      "</P>",
      "<TABLE>",
      "<TR><TD>Inventors:</TD>",
      "<TD>",
      "<B>Doe; John</B> (Springfield, IL)",
      "</TD></TR>",
      "<TR><TD>Assignee:</TD>",
      "<TD>",
      "",
      "<B>Acme</B>",
      "Delft",
      "<B><I>NL</I></B>",
      "",
      "<TR><TD>Correspondence Address:</TD></TR>",
      "<TR><TD>",
      "<TD>  <B>Smith</B> &amp; Jones LLP",
      "line not read",
      "  " + city + "  ",
      "IL",
      "62701",
      "US",
      "</TABLE>",
      "<TR><TD>Serial No.:</TD>",
      "<TD>",
      "<B>" + serial + "</B></TD></TR>",
      "<TR><TD>Filed:</TD>",
      "<TD>",
      "<B>September 12, 2001</B></TD></TR>",
      "<TR><TD>Current U.S. Class:</TD>",
      "<TD ALIGN=RIGHT><B>428/209</B>; 428/210</TD></TR>",
      "<TR><TD>International Class:</TD>",
      "<TD ALIGN=RIGHT><B>A01B 1/00</B></TD></TR>",
      "<TR><TD>U.S. Patent Documents</TD></TR>",
      "<TR><TD><a href=\"/netacgi/nph?s1=4123456.PN.\">4123456</a></TD>",
      "   Jan., 1980<TD>",
      "Smith et al.</TD>",
      "",
      "<TR><TD>Foreign Patent Documents</TD></TR>",
      "<TD ALIGN=left>  0 123 456 A1</TD>",
      "Mar., 1990</TD>",
      "EP</TD>",
      "",
      "<TR><TD><b>Other References</b><BR>Jones, Handles, 1990</TD></TR>",
      "</BODY></HTML>",
  };
}

}  // namespace patmap::testing
