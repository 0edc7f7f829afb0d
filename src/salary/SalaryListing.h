#pragma once
// The printed listing of the decent-salary rows: the company header with
// the titles, one block of captions and values per row (with the
// settlement type in words and the employee's full name), the program and
// user in the footer.
namespace reportengine {
class Report;
}

// Replaces the content of r with the listing; its master band reads
// "QryNmDalvo", its header "QryGnEmpre".
void BuildSalaryListing(reportengine::Report& r);
