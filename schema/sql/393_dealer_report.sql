-- The dealer's report of redemption payments (a transit document of type "4DLOTCH"): the
-- payments of the report and the bond owners each one paid, kept per transit version
-- (tranzit_doc_id) and numbered from 1 in the order the report shows them. Amounts are exact
-- decimals; an actual or planned date not given is the stored zero date 1899-12-30.
create table rd_payments (
    tranzit_doc_id     integer not null,
    payment_id         integer not null,
    cb_doc_date        {datetime},
    payment_type       varchar(1),
    payment_date       {datetime},
    state_reg_num      varchar(18),
    payment_per_bond   {decimal(18, 2)},
    coupon_number      integer,
    pnonpayment_amount {decimal(18, 2)},
    dealer_name        varchar(255),
    dealer_code        varchar(16),
    constraint rd_payments_key primary key (tranzit_doc_id, payment_id)
);

-- remark: the payment code "1" .. "5" (why an amount was not paid); account_number is kept for
-- the report's file and not edited here.
create table rd_owners (
    tranzit_doc_id integer not null,
    payment_id     integer not null,
    owner_id       integer not null,
    owner_name     varchar(255),
    owner_code     varchar(12),
    inn            varchar(12),
    depo_account   varchar(12),
    sec_quantity   integer,
    payment_amount {decimal(18, 2)},
    remark         varchar(1),
    account_number varchar(12),
    constraint rd_owners_key primary key (tranzit_doc_id, payment_id, owner_id)
);
