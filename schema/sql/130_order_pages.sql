-- Order editing: which pages each order format has and the field rules its pages check, and
-- the columns of orders and order_descriptors that the pages and the registration form read.

-- The pages of an order descriptor in page_number order; editor_uid names a registered page
-- class. doc_version_id selects the rows of one version of a registry transit document (-1:
-- every version).
create table order_views (
    order_desc_id  integer default 0 not null,
    editor_uid     varchar(50) not null,
    page_number    integer default 0,
    doc_version_id integer default -1 not null
);
create index order_views_desc on order_views (order_desc_id);

-- Field rules of an order descriptor's pages, one variant in force at a time: required 'Y' an
-- error while the field's control still has the required colour, length a warning when the
-- text has another length, check_type 'R' only Latin letters, digits and .,-()+:?.
create table order_checks (
    order_desc_id integer not null,
    variant       varchar(10),
    field_name    varchar(50),
    required      varchar(1),
    length        integer,
    caption       varchar(255),
    check_type    varchar(1)
);
create index order_checks_desc on order_checks (order_desc_id);

-- rejected: the depository's reason for refusing the order; signed_by: the user who signed.
alter table orders add column rejected varchar(254);
alter table orders add column signed_by integer;

alter table order_descriptors add column print_form_id integer;
alter table order_descriptors add column editor_version integer;
