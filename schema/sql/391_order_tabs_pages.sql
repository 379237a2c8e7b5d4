-- The tabbed order pages: order 84 (blocking and unblocking operations on a depo account, its
-- new sections and one section) and the variant of order 90 that says where sections are
-- opened. Their code lists are rows of o84_tabs. The columns are texts at the widths of the
-- lookups and edits that fill them; the block codes and reasons are directory codes.
create table order84 (
    doc_id         integer primary key,
    depo_acc_c     varchar(12),
    person_c       varchar(12),
    sec_c          varchar(17),
    permit_oper_da varchar(12),
    rule_code_da   varchar(12),
    permit_oper_ns varchar(12),
    rule_code_ns   varchar(12),
    permit_oper    varchar(12),
    rule_code      varchar(12),
    based_on       varchar(255),
    doc_no         varchar(50),
    doc_date       {datetime},
    doc_no_off     varchar(50),
    doc_dt_off     {datetime}
);

-- open_sections: '1' at the depository, '2' at sub-depositories (listed as tabs of kind 'DP'),
-- '3' everywhere.
create table order901 (
    doc_id        integer primary key,
    based_on      varchar(120),
    open_sections varchar(1)
);

-- The reasons of blocks, by code. Directory content: rows come with the directories' updates.
create table o_permit_oper (
    permit_oper varchar(12) primary key,
    description varchar(255)
);
